// Saving: a document as bytes, or streamed into a file that replaces the old one only
// when it was written whole.

#include "Xml_p.h"

#include "platform/files/SaveFile.h"

namespace qx::xml {

using namespace detail;

namespace {

QByteArray serialise(xmlDocPtr doc)
{
    xmlChar* raw = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &raw, &size, "UTF-8", 1);
    XmlCharPtr buffer(raw);
    if (!buffer)
        throw classicError(err::OutOfMemory);
    return QByteArray(reinterpret_cast<const char*>(buffer.get()), size);
}

// The file a save writes into, and what may end it early. libxml2 hands over 4,000 bytes
// at a time; they are written a larger piece at a time (a report of 100,000 links took
// 7,000 writes).
struct SaveTarget {
    static constexpr qsizetype kPiece = 256 * 1024;

    SaveFile& file;
    std::stop_token stop;
    bool stopped = false;
    QByteArray pending = {};

    bool flush()
    {
        const bool written = pending.isEmpty() || file.write(pending.constData(), pending.size());
        pending.clear();
        return written;
    }
};

int writeToFile(void* context, const char* buffer, int length)
{
    auto* target = static_cast<SaveTarget*>(context);
    if (target->stop.stop_requested()) {
        target->stopped = true;
        return -1;
    }
    if (target->pending.capacity() < SaveTarget::kPiece)
        target->pending.reserve(SaveTarget::kPiece);
    target->pending.append(buffer, length);
    if (target->pending.size() >= SaveTarget::kPiece - 4096 && !target->flush())
        return -1;
    return length;
}

// The same bytes as serialise(), written to an open file; false when a write failed or
// the save was stopped.
bool serialiseTo(xmlDocPtr doc, SaveTarget& target)
{
    SaveContextPtr save(xmlSaveToIO(writeToFile, nullptr, &target, "UTF-8", XML_SAVE_FORMAT));
    if (!save)
        throw classicError(err::OutOfMemory);
    const long written = xmlSaveDoc(save.get(), doc);
    // Closing flushes what is left: its result counts, and then the last piece's.
    const int closed = xmlSaveClose(save.release());
    return written >= 0 && closed >= 0 && !target.stopped && target.flush();
}

}  // namespace

QByteArray Document::toXml() const
{
    return serialise(d_->doc.get());
}

FileStamp Document::save(const QString& path, std::stop_token stop) const
{
    SaveFile file(path);
    file.open();
    // Streamed into the file as toXml() would give it: a large report is never held
    // twice in memory. A failed write leaves the old file as it was; commit() tells why.
    SaveTarget target{file, std::move(stop)};
    const bool written = serialiseTo(d_->doc.get(), target);
    if (target.stopped) {
        file.cancel();
        throw classicError(err::UserInterrupt);
    }
    if (!written && !file.writeFailed()) {
        file.cancel();
        throw fileError(err::PathFileAccessError, path);
    }
    return file.commit();
}

}  // namespace qx::xml
