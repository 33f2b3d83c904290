// A sentence in each script the viewer has fallback faces for, as a
// translated README would hold them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/scripts.h"

// The text is a view of a string literal, which lives as long as the program, so samples can be
// copied freely.
struct ScriptSample {
  text::Script script;
  std::string_view text;
};

// A script may have several rows: Arabic has three and Hebrew two, the last with digits inside
// right-to-left text. The size is spelled out, so a new row needs 21 raised; with too few rows the
// rest would be empty samples.
inline constexpr std::array<ScriptSample, 21> script_sample_sentences{{
    {text::Script::arabic, "مرحبا بكم في العارض"},
    {text::Script::arabic, "این یک برنامهٔ کوچک است"},     // Persian
    {text::Script::arabic, "یہ ایک چھوٹا پروگرام ہے"},     // Urdu
    {text::Script::hebrew, "שלום עולם, זהו מציג קטן"},
    {text::Script::devanagari, "नमस्ते दुनिया, यह एक छोटा दर्शक है"},
    {text::Script::bengali, "বাংলা ভাষায় স্বাগতম"},
    {text::Script::tamil, "தமிழ் மொழியில் வணக்கம்"},
    {text::Script::telugu, "తెలుగులో స్వాగతం"},
    {text::Script::gujarati, "ગુજરાતીમાં સ્વાગત છે"},
    {text::Script::gurmukhi, "ਪੰਜਾਬੀ ਵਿੱਚ ਜੀ ਆਇਆਂ ਨੂੰ"},
    {text::Script::kannada, "ಕನ್ನಡಕ್ಕೆ ಸ್ವಾಗತ"},
    {text::Script::malayalam, "മലയാളത്തിലേക്ക് സ്വാഗതം"},
    {text::Script::sinhala, "සිංහලට සාදරයෙන් පිළිගනිමු"},
    {text::Script::thai, "ยินดีต้อนรับสู่โปรแกรมดูเอกสาร"},
    {text::Script::lao, "ຍິນດີຕ້ອນຮັບສູ່ພາສາລາວ"},
    {text::Script::khmer, "សូមស្វាគមន៍មកកាន់ភាសាខ្មែរ"},
    {text::Script::myanmar, "မြန်မာဘာသာသို့ ကြိုဆိုပါသည်"},
    {text::Script::ethiopic, "እንኳን ወደ አማርኛ በደህና መጡ"},
    {text::Script::georgian, "კეთილი იყოს თქვენი მობრძანება"},
    {text::Script::armenian, "Բարի գալուստ հայերեն"},
    {text::Script::hebrew, "גרסה 2.5 של התוכנה"},
}};

// The sentences as a README: one paragraph each.
inline std::string script_samples_readme() {
  std::string md;
  // The blank line ends a Markdown paragraph; a single newline would join neighbouring sentences
  // into one. Paragraphs keep the order of the table.
  for (const ScriptSample& s : script_sample_sentences) md += std::string(s.text) + "\n\n";
  return md;
}
