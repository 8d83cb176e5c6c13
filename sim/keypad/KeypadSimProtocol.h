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
// Boot loader (firmware update). The application ignores a lone 7F; on FF 82 00 00 00 82 it sends one
// byte 00 and jumps into the boot loader, which waits for 7F, then speaks the USART boot-loader
// framing: ACK 79, NACK 1F, command byte and complement, 5-byte addresses (big-endian, XOR), GET
// (ACK, N, version, N command bytes, ACK), type query 53 AC (ACK, type, 14 bytes 00, ACK), erase
// 43 BC by range (ACK, start ACK, end ACK, done ACK), write 31 CE (ACK, address ACK, block: count
// 1..16, bytes, XOR of count and bytes, ACK), GO 21 DE (ACK, address ACK; 00009000 starts the
// application). Flash: 65536 bytes addressed from 0, 00 (the old application) until erased to FF; a
// write onto unerased bytes is refused. A command left unfinished for 1 s is dropped.
//   mode               ok app|boot
//   set mode app|boot  (also --boot at start)
//   set boottype T     the type answer (default 0x1A)
//   set bootversion V  the version in the GET answer (default 0x10)
//   set getlen N       byte 0 of the GET answer (default 13: 16 bytes in all)
//   fault nack|silent POINT [N]   refuse (NACK) or lose the acknowledgement at POINT, the Nth time
//                      (every time without N); points: ident get gettype erase erase-start
//                      erase-end erase-done write write-addr write-data go go-addr
//   fault clear
//   iap                ok N EVENT ...      ident get gettype erase:START-END write:ADDR:COUNT
//                                          go:ADDR, nack:POINT, lost:POINT (addresses 8 hex digits)
//   flash OFF LEN      ok HEX              LEN (1..4096) flash bytes from OFF
// Read what the controller sent (each frame checked for head, sum, command and unused parameters):
//   frames             ok N HEX@MS ...     every frame with a good sum, 12 hex digits, monotonic ms
//   count              ok N
//   errors             ok N KIND:HEX ...   junk:XX, sum:FRAME, cmd:FRAME, param:FRAME; in the boot
//                                          loader iapjunk, iapcmd, iapaddr, iaprange, iaplen,
//                                          iapxor, unerased, iapgap
//   leds               ok K ...            keys whose light is on (after the commit in commit mode)
//   tone               ok on|off|unset
//   commits            ok N                commit frames received
//   clear              ok                  forgets frames, errors, commits and the boot-loader log
//                                          (not the lights, the flash or the faults)
//   quit               ok                  the simulator ends
#pragma once

#define KEYPAD_SIM_DEFAULT_CONTROL "/tmp/keypad-sim.sock"
#define KEYPAD_SIM_MAX_LINE 1024
