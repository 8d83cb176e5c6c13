// Display-event channel of DISP_SYS_EV. (Stand-in until the display-event handlers land: requests
// are accepted and get no answer, as for a request type without a handler.)
#include "app/Keyboard.h"

void Keyboard::doDispEvThreadBody()
{
    waitMessage(&mDispEvServer, 144, this);
}

int onDispSysEv(int, void *, int, void *) { return 0; }
int onCgiRequest(int, void *, int, void *) { return 0; }
