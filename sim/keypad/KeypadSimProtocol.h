// Control interface of the keypad microcontroller simulator, shared by the simulator and its clients.
//
// A Unix stream socket; each request is one text line, each reply one line that starts with "ok" or
// with "err <reason>". Numbers are decimal or 0x-prefixed hexadecimal; raw bytes are two hex digits.
//
// Inject (the simulator writes to the controller; each frame gets its head and a correct sum):
//   key K S            FF 01 K S 00        key K pressed (S 1) or released (S 0)
//   joy DIR DEFL       FF 02 00 DIR DEFL   joystick direction 0..8, deflection pan<<4 | tilt
//   jzoom Z SPEED      FF 03 00 Z SPEED    joystick twist: 0 stop, 1 tele, 2 wide
//   jbutton S          FF 04 00 S 00       joystick button
//   zoom Z             FF 05 00 Z 00       zoom keys
//   focus F            FF 06 00 F 00       focus: 2 near, other far
//   knob K D           FF 07 K D 00        knob 1..4 turned, D 1 up
//   knobpress K S      FF 08 K S 00        knob pushed or released
//   rocker Z SPEED     FF 09 00 Z SPEED    rocker switch (proportional zoom)
//   hwtype T           FF 00 T 00 00       hardware type report
//   features F         FF 10 F 00 00       features report
//   hello              FF 11 00 00 00 11   hello request
//   frame CMD P1 P2 P3 any command, e.g. unknown ones
//   badsum CMD P1 P2 P3  the frame with its sum one too high
//   split N MS CMD P1 P2 P3  the frame's first N bytes, then MS ms later the rest
//   drip MS CMD P1 P2 P3     one byte per write, MS ms apart
//   raw HH HH ...      these bytes in one write (junk, frames back to back)
// Settings:
//   set hwtype T | set features F | set joyx V | set joyy V | set joyz V | set rocker V
//   set calvalid 0|1   valid flag of the calibration answers
//   set answers on|off off: a silent microcontroller that answers nothing
//   set version echo | set version PROTO MAJOR MINOR TYPE   answers to the version queries
// Read what the controller sent (each frame checked for head, sum, command and unused parameters):
//   frames             ok N HEX@MS ...     every frame with a good sum, 12 hex digits, monotonic ms
//   count              ok N
//   errors             ok N KIND:HEX ...   junk:XX, sum:FRAME, cmd:FRAME, param:FRAME
//   leds               ok K ...            keys whose light is on (after the commit in commit mode)
//   tone               ok on|off|unset
//   commits            ok N                commit frames received
//   clear              ok                  forgets frames, errors and commits (not the lights)
//   quit               ok                  the simulator ends
#pragma once

#define KEYPAD_SIM_DEFAULT_CONTROL "/tmp/keypad-sim.sock"
#define KEYPAD_SIM_MAX_LINE 1024
