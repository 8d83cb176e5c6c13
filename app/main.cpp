// Entry of ptz_keyboard. The program takes no arguments and reads no environment.
#include "app/AppMain.h"

int main()
{
    return appMain();
}
