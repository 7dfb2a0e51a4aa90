#pragma once

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIBase.h"

// The static server API client. Endpoint areas add themselves as bases here.
class MorvexaWebAPI : public MorvexaWebAPIBase {};
