#pragma once

// Registers the login scene's page templates (the phone-number form and the
// code form) under their asset paths, and the pop-up "UIPopup_Logout".
void RegisterLoginTemplates();
