#pragma once
// The window's controls and forms: one header per family of controls. Include a family's header
// where that is all a file needs; ControlBase.h states the rules every control keeps. What each
// control reads from a form resource is in FormResourceProperties.cpp, beside the loader.

#include "platform/Buttons.h"
#include "platform/CheckControls.h"
#include "platform/Containers.h"
#include "platform/ControlBase.h"
#include "platform/Form.h"
#include "platform/Lists.h"
#include "platform/Shapes.h"
#include "platform/StringGrid.h"
#include "platform/Tabs.h"
#include "platform/TextControls.h"
#include "platform/TextEditing.h"
#include "platform/ValueControls.h"
