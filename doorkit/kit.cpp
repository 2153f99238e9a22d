#include "doorkit/kit.h"

namespace ky {

void IdlePass(Kit& kit) {
  if (kit.refresh) kit.refresh();
  if (kit.idle_release) kit.idle_release();
}

}  // namespace ky
