#pragma once
// D, U and V: the commands that move the game's files over the line with
// the kit's file transfer.
#include "door/door.h"

namespace ky {

void DownloadResultFile(Door& door);
void UploadTurnFile(Door& door);
void DownloadArchive(Door& door);

}  // namespace ky
