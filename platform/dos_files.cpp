// DOS file services (filled in with the file table).
#include "platform/dos_file_table.h"

namespace pc {

struct DosFileTable::State {};

DosFileTable::DosFileTable() : state_(std::make_unique<State>()) {}
DosFileTable::~DosFileTable() = default;
int DosFileTable::open_count() const { return 0; }

}  // namespace pc
