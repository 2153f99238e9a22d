// Until the door has its file transfer, D, U and V say so on the sysop's
// screen and the caller goes back to the menu.
#include "door/turn_file_commands.h"

namespace ky {

namespace {

void TransfersNotAvailable(Door& door) {
  door.kit.local.WriteLine("File transfers are not available yet in this door.");
}

}  // namespace

void DownloadResultFile(Door& door) { TransfersNotAvailable(door); }
void UploadTurnFile(Door& door) { TransfersNotAvailable(door); }
void DownloadArchive(Door& door) { TransfersNotAvailable(door); }

}  // namespace ky
