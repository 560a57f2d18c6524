// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTranslator>

// The program's texts in the user's language (the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// that names one), and Qt's own in it too: the standard buttons, the file dialog, the command
// line's help. Installed on the application object, which must exist, for as long as this lives;
// a language without a translation leaves the texts in English.
class Translations {
public:
    Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether the program's own texts are translated.
    bool translated() const { return m_translated; }

private:
    // A translator takes itself off the application object when it is destroyed.
    QTranslator m_program;
    QTranslator m_qt;
    bool m_translated = false;
};
