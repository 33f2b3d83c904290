// A sentence in each script the viewer has fallback faces for, as a
// translated README would hold them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ui/scripts.h"

struct ScriptSample {
  ui::Script script;
  std::string_view text;
};

inline constexpr std::array<ScriptSample, 21> script_sample_sentences{{
    {ui::Script::arabic, "مرحبا بكم في العارض"},
    {ui::Script::arabic, "این یک برنامهٔ کوچک است"},     // Persian
    {ui::Script::arabic, "یہ ایک چھوٹا پروگرام ہے"},     // Urdu
    {ui::Script::hebrew, "שלום עולם, זהו מציג קטן"},
    {ui::Script::devanagari, "नमस्ते दुनिया, यह एक छोटा दर्शक है"},
    {ui::Script::bengali, "বাংলা ভাষায় স্বাগতম"},
    {ui::Script::tamil, "தமிழ் மொழியில் வணக்கம்"},
    {ui::Script::telugu, "తెలుగులో స్వాగతం"},
    {ui::Script::gujarati, "ગુજરાતીમાં સ્વાગત છે"},
    {ui::Script::gurmukhi, "ਪੰਜਾਬੀ ਵਿੱਚ ਜੀ ਆਇਆਂ ਨੂੰ"},
    {ui::Script::kannada, "ಕನ್ನಡಕ್ಕೆ ಸ್ವಾಗತ"},
    {ui::Script::malayalam, "മലയാളത്തിലേക്ക് സ്വാഗതം"},
    {ui::Script::sinhala, "සිංහලට සාදරයෙන් පිළිගනිමු"},
    {ui::Script::thai, "ยินดีต้อนรับสู่โปรแกรมดูเอกสาร"},
    {ui::Script::lao, "ຍິນດີຕ້ອນຮັບສູ່ພາສາລາວ"},
    {ui::Script::khmer, "សូមស្វាគមន៍មកកាន់ភាសាខ្មែរ"},
    {ui::Script::myanmar, "မြန်မာဘာသာသို့ ကြိုဆိုပါသည်"},
    {ui::Script::ethiopic, "እንኳን ወደ አማርኛ በደህና መጡ"},
    {ui::Script::georgian, "კეთილი იყოს თქვენი მობრძანება"},
    {ui::Script::armenian, "Բարի գալուստ հայերեն"},
    {ui::Script::hebrew, "גרסה 2.5 של התוכנה"},
}};

// The sentences as a README: one paragraph each.
inline std::string script_samples_readme() {
  std::string md;
  for (const ScriptSample& s : script_sample_sentences) md += std::string(s.text) + "\n\n";
  return md;
}
