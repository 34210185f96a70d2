// The pictures of drive C:, as the build packed them beside the page (drive_c.txt lists them,
// one path a line relative to drive_c/). A picture that cannot be fetched is left out: the
// program finds it missing, as on a disk without it.
export async function fetchDrive(base) {
  const listing = await fetch(new URL('drive_c.txt', base));
  if (!listing.ok) return [];
  const names = (await listing.text()).split('\n').filter((n) => n !== '');
  const files = await Promise.all(names.map(async (name) => {
    const response = await fetch(new URL(`drive_c/${name}`, base));
    return response.ok ? [name, new Uint8Array(await response.arrayBuffer())] : null;
  }));
  return files.filter((f) => f !== null);
}

// Writes the fetched files into the program's file system under `root`.
export function writeDrive(fs, root, files) {
  fs.mkdir(root);
  for (const [path, bytes] of files) {
    let folder = root;
    for (const part of path.split('/').slice(0, -1)) {
      folder += `/${part}`;
      if (!fs.analyzePath(folder).exists) fs.mkdir(folder);
    }
    fs.writeFile(`${root}/${path}`, bytes);
  }
}
