// Input-event loop of MAIN_INPUT_EV. (Stand-in until the input loop lands: it only keeps the thread's
// period and its stop flag.)
#include "app/Keyboard.h"

#include "common/Utils.h"

void Keyboard::doInputThreadBody()
{
    while (mInputRunning == 1) {
        msleep(15);
    }
}
