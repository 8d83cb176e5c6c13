// Moves the test process into a network namespace of its own with only the loopback interface up,
// so the camera simulators and the VISCA-over-IP reply port never meet anything of this machine.
#pragma once

// true when the process now runs in its own network namespace.
bool enterPrivateNetwork();
