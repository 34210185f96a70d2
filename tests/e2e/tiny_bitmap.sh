# A 2 x 1 bitmap of 24 bits, a red and a blue pixel, for the tests that draw many files.
# shellcheck shell=bash
tiny_bitmap() {
  printf 'BM\x3e\0\0\0\0\0\0\0\x36\0\0\0'                          # file header, 62 bytes
  printf '\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0' # info header
  printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  printf '\0\0\xff\xff\0\0\0\0'                                    # red, blue, padding
}
