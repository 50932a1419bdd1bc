#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <clocale>
#include <cstdlib>
#include <string>

namespace moravel::test {

// Runs a stretch of a test as if the process had started in another locale: the
// environment, the C library and Qt's default locale all switch, and switch back after.
class LocaleScope {
public:
    explicit LocaleScope(const char *name)
        : m_lang(qgetenv("LANG"))
        , m_all(qgetenv("LC_ALL"))
        , m_hadLang(qEnvironmentVariableIsSet("LANG"))
        , m_hadAll(qEnvironmentVariableIsSet("LC_ALL"))
        , m_c(std::setlocale(LC_ALL, nullptr))
        , m_qt(QLocale())
    {
        setenv("LANG", name, 1);
        setenv("LC_ALL", name, 1);
        std::setlocale(LC_ALL, name); // may be missing on this machine; Qt's locale still switches
        const QString qtName = QString::fromLatin1(name).section(u'.', 0, 0);
        QLocale::setDefault(qtName == QLatin1String("C") ? QLocale::c() : QLocale(qtName));
    }
    ~LocaleScope()
    {
        restore("LANG", m_hadLang, m_lang);
        restore("LC_ALL", m_hadAll, m_all);
        std::setlocale(LC_ALL, m_c.c_str());
        QLocale::setDefault(m_qt);
    }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            setenv(name, value.constData(), 1);
        else
            unsetenv(name);
    }

    QByteArray m_lang;
    QByteArray m_all;
    bool m_hadLang;
    bool m_hadAll;
    std::string m_c;
    QLocale m_qt;
};

// The locales every order-sensitive test runs in.
inline const char *const testLocales[] = {"C", "C.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "tr_TR.UTF-8"};

} // namespace moravel::test
