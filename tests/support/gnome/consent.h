#pragma once

// What the test portal answers when a client asks to start a session. Tests switch it while
// the portal runs by writing a word to the file named by GLIMMERTAP_TEST_PORTAL_CONSENT:
//   grant   the session starts (response 0); also when the file is missing or empty
//   screen-only  the session starts without the pointer, as GNOME's dialog grants it when
//                the user leaves its remote interaction switch off
//   cancel  as if the user closed the dialog (response 1)
//   fail    as if the portal could not ask (response 2), and so any other word
//   hold    as if the user had not decided yet: no answer while the word stays
// The file is read again for every request.

#include <QtGlobal>

quint32 consent_response();
// Whether the answer is held back now (the word is "hold").
bool consent_held();
// Whether a granted session goes without the pointer (the word is "screen-only").
bool consent_withholds_pointer();
