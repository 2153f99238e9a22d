#pragma once
// The board's door log, which every node appends to and `kymon --log`
// prints; its lines are written by the door kit's `DoorLog`.
namespace ky {

inline constexpr const char* kDoorLogName = "kydoor.log";

}  // namespace ky
