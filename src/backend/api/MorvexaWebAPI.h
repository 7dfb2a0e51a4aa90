#pragma once

#include "backend/api/HttpRequest.h"
#include "backend/api/MorvexaWebAPIAccount.h"
#include "backend/api/MorvexaWebAPIBase.h"
#include "backend/api/MorvexaWebAPIBattle.h"
#include "backend/api/MorvexaWebAPICourse.h"
#include "backend/api/MorvexaWebAPIMessages.h"
#include "backend/api/MorvexaWebAPIPoseModel.h"
#include "backend/api/MorvexaWebAPIProfile.h"
#include "backend/api/MorvexaWebAPIRecords.h"

// The static server API client. Endpoint areas add themselves as bases here.
class MorvexaWebAPI : public MorvexaWebAPIBase,
                      public MorvexaWebAPIProfile,
                      public MorvexaWebAPIAccount,
                      public MorvexaWebAPICourse,
                      public MorvexaWebAPIPoseModel,
                      public MorvexaWebAPIRecords,
                      public MorvexaWebAPIMessages,
                      public MorvexaWebAPIBattle {
public:
    // The upload itself, not the profile area's seam of the same name.
    using MorvexaWebAPIMessages::UploadImage;
};
