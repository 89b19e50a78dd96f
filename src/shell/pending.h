// pending.h: what the kernel needs of the application shell before it is
// built.
#pragma once

extern "C" {

// Writes a text to the system log as one entry.
void cocoa_utils_outputdebugstring(const char* text);

}  // extern "C"

// ---- alerts ----
extern "C" {
// Shows the text in an alert; until windows exist it goes to the system log.
void ouchstring(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // extern "C"

// ---- application class: the nested event loop and the millisecond counter (message-stack debugger) ----
extern "C" {
// Sends `run` to the object bound to "kivapplication": a nested event loop
// that returns when that object is sent `quit`. Nothing when none is bound.
void kivapplication_run(void);
// Sends `quit` to the object bound to "kivapplication", ending the innermost run.
void kivapplication_quit(void);
// The system millisecond counter (32-bit, wraps).
unsigned long systime_ms(void);
}  // extern "C"

// ---- Command-period and the start-up window (scheduler poll) ----
extern "C" {
// Non-zero when the Command and period keys are held; no keyboard yet.
short CmdPeriodDown(void);
// Posts to the start-up window; empty in this edition.
void sysabout_post(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // extern "C"

// ---- the calendar behind printed dates (fast path cache dump) ----
extern "C" {
// A date and time of the local calendar.
typedef struct datetime {
    long year, month, day, hour, minute, second, dayofweek;
} t_datetime;
// Seconds since 1 January 1904 to the local calendar.
void systime_secondstodate(unsigned long seconds, t_datetime* date);
}  // extern "C"

// ---- the tick count (random seeding) (builtins: random) ----
extern "C" {
// The system tick count in sixtieths of a second, strictly increasing
// between calls; counted from the monotonic clock until the shell has one.
long UniqueTickCount(void);
}  // extern "C"
// ---- the modifier keys held now (loadbang objects) ----
extern "C" {
// The modifier bits held now (1 Command, 2 Shift); no keyboard yet, so none.
long jkeyboard_getcurrentmodifiers(void);
}  // extern "C"
