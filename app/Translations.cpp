// SPDX-License-Identifier: GPL-3.0-or-later
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

Translations::Translations() {
    const QLocale locale;
    // Compiled into the program at build time (res/translations), so a build finds them as the
    // installed program does.
    m_translated = m_program.load(locale, QStringLiteral("zelmora"), QStringLiteral("_"),
                                  QStringLiteral(":/i18n"));
    if (m_translated) {
        QCoreApplication::installTranslator(&m_program);
    }
    // Qt's own, where the system has them (Debian's qt6-translations-l10n).
    if (m_qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&m_qt);
    }
}
