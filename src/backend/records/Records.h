#pragma once

// Every reply record of the server API, for code that needs many of them.

#include "backend/records/AccountRecords.h"
#include "backend/records/CourseRecords.h"
#include "backend/records/HomeRecords.h"
#include "backend/records/JsonBinding.h"
#include "backend/records/LoginRecords.h"
#include "backend/records/MessageRecords.h"
#include "backend/records/PlayLogRecords.h"
#include "backend/records/RecordStatsRecords.h"
#include "backend/records/ResponseData.h"
#include "backend/records/UserRecords.h"
