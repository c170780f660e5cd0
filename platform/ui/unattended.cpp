/*
 * Keeps the unattended flag in a file-level variable; setting it returns the previous value.
 */
#include "platform/ui/unattended.h"

#include <utility>

namespace kyp::ui {

namespace {
bool g_unattended = false;
}  // namespace

bool IsUnattended() { return g_unattended; }

bool SetUnattended(bool unattended) { return std::exchange(g_unattended, unattended); }

}  // namespace kyp::ui
