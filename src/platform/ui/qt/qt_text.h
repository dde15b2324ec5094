// Text between the client's strings (UTF-8, CR LF line breaks) and Qt's.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui::qt {

// For showing: UTF-8 to QString, CR LF line breaks become LF.
QString ToDisplay(std::string_view text);
// A multi-line field's text for the model: LF line breaks become CR LF, as the client expects.
std::string MultiLineToModel(const QString& text);
// A single line's text for the model.
std::string ToModel(const QString& text);
// What a label shows when no control follows it to take its mnemonic: "&&" is "&", a single "&"
// vanishes.
QString StripMnemonics(const QString& text);

}  // namespace ui::qt
