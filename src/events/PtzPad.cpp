/*
 * Turns presses, releases and clicks on the pad into camera commands. Each control is looked up in
 * the ptzControls() table, and its action decides which of press(), release() and click() respond.
 * held_ and heldTarget_ link a press to its stop: press() sets them, and stopHeld(), reached from
 * release() or releaseLost(), clears them.
 */
#include "events/PtzPad.h"

#include <cstdio>
#include <utility>

#include "foundation/DateTime.h"

namespace events {

const std::vector<PtzControlInfo>& ptzControls() {
    // ptzControl() uses the enum value as the index, so the entries must follow the order of
    // PtzControl.
    static const std::vector<PtzControlInfo> controls = {
        {PtzControl::UpLeft, "UL", "", 6, PtzAction::Held},
        {PtzControl::Up, "UP", "", 2, PtzAction::Held},
        {PtzControl::UpRight, "UR", "", 8, PtzAction::Held},
        {PtzControl::Left, "<-", "", 4, PtzAction::Held},
        {PtzControl::Stop, "||", "", 1, PtzAction::Held},
        {PtzControl::Right, "->", "", 5, PtzAction::Held},
        {PtzControl::DownLeft, "DL", "", 7, PtzAction::Held},
        {PtzControl::Down, "DN", "", 3, PtzAction::Held},
        {PtzControl::DownRight, "DR", "", 9, PtzAction::Held},
        {PtzControl::ZoomIn, "+", "ZOOM", 10, PtzAction::Held},
        {PtzControl::ZoomOut, "-", "ZOOM", 11, PtzAction::Held},
        {PtzControl::FocusIn, "+", "FOCUS", 12, PtzAction::Held},
        {PtzControl::FocusOut, "-", "FOCUS", 13, PtzAction::Held},
        {PtzControl::IrisIn, "+", "IRIS", 14, PtzAction::Held},
        {PtzControl::IrisOut, "-", "IRIS", 15, PtzAction::Held},
        {PtzControl::SpeedDown, "-", "SPEED", 0, PtzAction::Speed},
        {PtzControl::SpeedUp, "+", "SPEED", 0, PtzAction::Speed},
        {PtzControl::PresetSet, "SET", "PRESET", 20, PtzAction::Preset},
        {PtzControl::PresetDelete, "DEL", "PRESET", 21, PtzAction::Preset},
        {PtzControl::PresetGoto, "GOTO", "PRESET", 22, PtzAction::Preset},
        {PtzControl::TourStart, "START", "TOUR", 29, PtzAction::Tour},
        {PtzControl::TourStart2, "START", "TOUR", 30, PtzAction::Tour},
    };
    return controls;
}

const PtzControlInfo& ptzControl(PtzControl control) {
    return ptzControls()[size_t(control)];
}

const std::vector<std::string>& ptzTourEntries() {
    // click() sends the number at the start of the entry: "10 sec" gives 10.
    static const std::vector<std::string> entries = {"1 sec",  "3 sec",  "5 sec",
                                                     "10 sec", "20 sec", "30 sec"};
    return entries;
}

std::vector<std::string> ptzPresetEntries() {
    std::vector<std::string> entries;
    for (int i = 1; i <= 128; ++i)
        entries.push_back(std::to_string(i));
    return entries;
}

PtzPad::PtzPad(TargetHook target, SendHook send)
    : target_(std::move(target)), send_(std::move(send)) {}

std::string PtzPad::speedText() const {
    char text[16];
    snprintf(text, sizeof text, "x%d", speed_ / 10);
    return text;
}

bool PtzPad::send(const Target& target, uint8_t command, uint8_t value) {
    return send_ && send_(target, command, value, uint8_t(speed_));
}

void PtzPad::stopHeld() {
    // The remembered camera comes first; the current one is asked for only when no target was
    // recorded, as after a speed button alone.
    std::optional<Target> target = heldTarget_;
    if (!target && target_) target = target_();
    // Cleared before sending, so that a call back into the pad from the send hook finds nothing
    // held.
    held_.reset();
    heldTarget_.reset();
    if (target) send(*target, kStop, 0);
}

void PtzPad::press(PtzControl control) {
    const PtzControlInfo& info = ptzControl(control);
    if (info.action == PtzAction::Speed) {
        // The speed wraps at both ends: up from 100 gives 110 and so 10, down from 10 gives 0 and
        // so 100.
        speed_ += control == PtzControl::SpeedUp ? 10 : -10;
        if (speed_ < kMinSpeed) speed_ = kMaxSpeed;
        if (speed_ > kMaxSpeed) speed_ = kMinSpeed;
        // A move already held stays the held control; a speed button takes the place only when it
        // is free.
        if (!held_) held_ = control;
        return;
    }
    if (info.action != PtzAction::Held) return;
    std::optional<Target> target = target_ ? target_() : std::nullopt;
    // A camera still moving from an earlier press stops before another moves.
    if (heldTarget_ && (!target || !(*heldTarget_ == *target))) send(*heldTarget_, kStop, 0);
    // Recorded even without a target; the release then sends its stop to the camera that is
    // current at that time.
    held_ = control;
    heldTarget_ = target;
    if (target) send(*target, info.command, 0);
}

void PtzPad::release(PtzControl control) {
    const PtzAction action = ptzControl(control).action;
    // The control is not compared with held_, so the release of a speed button also ends a move
    // that is held.
    if (action != PtzAction::Held && action != PtzAction::Speed) return;
    stopHeld();
}

void PtzPad::click(PtzControl control, const std::string& boxText) {
    const PtzControlInfo& info = ptzControl(control);
    if (info.action != PtzAction::Preset && info.action != PtzAction::Tour) return;
    if (boxText.empty()) return;
    const int value = Zu::StringUtil::leadingInt(boxText);
    // The send hook takes the value as a single byte.
    if (value < 0 || value > 255) return;
    std::optional<Target> target = target_ ? target_() : std::nullopt;
    if (target) send(*target, info.command, uint8_t(value));
}

void PtzPad::releaseLost() {
    // stopHeld() clears held_, so repeated reports of one lost release send a single stop.
    if (held_) stopHeld();
}

}  // namespace events
