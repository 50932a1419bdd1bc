#pragma once

#include <QString>

#include <cstring>
#include <exception>
#include <string>

namespace moravel {

// A file-system call failed: the system's error number and the path it failed on, passed on
// unchanged so that the caller can word its own message.
class SystemError : public std::exception {
public:
    SystemError(int code, QString path) : m_code(code), m_path(std::move(path))
    {
        m_what = std::string(std::strerror(code)) + ": " + m_path.toStdString();
    }

    int code() const noexcept { return m_code; }
    const QString &path() const noexcept { return m_path; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_code;
    QString m_path;
    std::string m_what;
};

} // namespace moravel
