#include "app/about/BundleInfo.h"

#include "MoravelBuildInfo.h"

namespace moravel {

namespace {
std::optional<QString> entry(const char *text)
{
    const QString value = QString::fromUtf8(text);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}
} // namespace

BundleInfo BundleInfo::current()
{
    return {entry(MORAVEL_VERSION), entry(MORAVEL_BUILD_NUMBER), entry(MORAVEL_COPYRIGHT)};
}

} // namespace moravel
