#pragma once
// A read-only TagLib stream over a ReadView. For sources that use TagLib: it brings in its
// headers.

#include "platform/ReadView.h"

#include <taglib/tiostream.h>

#include <memory>
#include <string>

namespace moravel {

// What TagLib reads of a file when it only reads: the file's ReadView, so that oversized tag
// text is never read into memory. Every write fails (and is remembered as failed).
//
// TagLib looks for what it cannot find where it expects it (the first MPEG frame, an ID3v2
// tag, "fLaC", the last Ogg page) by reading the file block by block, to its end: a file of
// junk with an audio extension (a pre-allocated download of gigabytes) would be read whole,
// for every parse of it. Those searches read the library's buffer size at a time, and no more
// than `searchBytes` of such reads are served; after that they read nothing, as at the end of
// the file, and the search ends.
class ReadViewStream final : public TagLib::IOStream {
public:
    static constexpr long long searchBytes = 16LL << 20;

    // `name` is what TagLib is told the file is called: its extension picks the type.
    ReadViewStream(std::unique_ptr<ReadView> view, std::string name) : m_view(std::move(view)), m_name(std::move(name)) {}

    bool failed() const { return m_failed; }
    // The bytes read through the stream so far.
    long long bytesRead() const { return m_read; }

    TagLib::FileName name() const override { return m_name.c_str(); }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_view != nullptr; }
    long tell() const override { return long(m_position); }
    void clear() override {}
    long length() override { return m_view ? long(m_view->size()) : 0; }
    void seek(long offset, Position from) override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &) override { m_failed = true; }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override { m_failed = true; }
    void removeBlock(unsigned long, unsigned long) override { m_failed = true; }
    void truncate(long) override { m_failed = true; }

private:
    std::unique_ptr<ReadView> m_view;
    std::string m_name;
    long long m_position = 0;
    long long m_searched = 0;
    long long m_read = 0;
    bool m_failed = false;
};

} // namespace moravel
