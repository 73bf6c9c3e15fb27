/*
 * Holds one active memo and one off switch per thread; a nested scope finds the outer memo and
 * leaves it in place until the outermost scope ends.
 */
#include "aiscript/memo.hpp"

namespace vornakel::aiscript {

namespace {
thread_local ActionMemo* active = nullptr;
thread_local bool off = false;
}  // namespace

ActionMemoScope::ActionMemoScope() : outer_(active == nullptr && !off) {
    if (outer_) active = &memo_;
}

ActionMemoScope::~ActionMemoScope() {
    if (outer_) active = nullptr;
}

ActionMemoOff::ActionMemoOff() : was_off_(off) { off = true; }

ActionMemoOff::~ActionMemoOff() { off = was_off_; }

ActionMemo* active_memo() { return active; }

}  // namespace vornakel::aiscript
