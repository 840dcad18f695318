// Everything a program's forms and handlers use of the window runtime and the
// kit.
#pragma once

#include "platform/ui/button_ex.h"
#include "platform/ui/common_dlg.h"
#include "platform/ui/editbox_ex.h"
#include "platform/ui/form_window.h"
#include "platform/ui/imagebutton_ex.h"
#include "platform/ui/label_ex.h"
#include "platform/ui/listbox_ex.h"
#include "platform/ui/message_box.h"
#include "platform/ui/native_window.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/runtime.h"
#include "platform/ui/sliderbar_ex.h"
#include "platform/ui/superlistbox_ex.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_ex.h"
#include "platform/ui/window_thread.h"
#include "platform/sys/start_thread.h"
