#include "platform/bluetooth/Bluetooth.h"
