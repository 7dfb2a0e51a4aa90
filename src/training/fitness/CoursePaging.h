#pragma once

#include "ui/lists/PageRetryDelay.h"

// Page states of the course list pages.
enum class FormWebState { None = 0, Loading = 1, SuccessNotData = 2, Fail = 3, Success = 4 };
