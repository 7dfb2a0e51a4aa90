#pragma once

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIAccount.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "backend/api/MorvexaWebAPICourse.h"
#include "backend/api/MorvexaWebAPIPoseModel.h"
#include "backend/api/MorvexaWebAPIProfile.h"

// The static server API client. Endpoint areas add themselves as bases here.
class MorvexaWebAPI : public MorvexaWebAPIBase,
                      public MorvexaWebAPIProfile,
                      public MorvexaWebAPIAccount,
                      public MorvexaWebAPICourse,
                      public MorvexaWebAPIPoseModel {};
