// Saving: a document as bytes, or streamed into a file that replaces the old one only
// when it was written whole.

#include "Xml_p.h"

#include "SaveFile.h"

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

// The file a save writes into, and what may end it early.
struct SaveTarget {
    SaveFile& file;
    std::stop_token stop;
    bool stopped = false;
};

int writeToFile(void* context, const char* buffer, int length)
{
    auto* target = static_cast<SaveTarget*>(context);
    if (target->stop.stop_requested()) {
        target->stopped = true;
        return -1;
    }
    return target->file.write(buffer, length) ? length : -1;
}

// The same bytes as serialise(), written to an open file; false when a write failed or
// the save was stopped.
bool serialiseTo(xmlDocPtr doc, SaveTarget& target)
{
    SaveContextPtr save(xmlSaveToIO(writeToFile, nullptr, &target, "UTF-8", XML_SAVE_FORMAT));
    if (!save)
        throw classicError(err::OutOfMemory);
    const long written = xmlSaveDoc(save.get(), doc);
    // Closing flushes what is left: its result counts.
    const int closed = xmlSaveClose(save.release());
    return written >= 0 && closed >= 0;
}

}  // namespace

QByteArray Document::toXml() const
{
    return serialise(d_->doc.get());
}

void Document::save(const QString& path, std::stop_token stop) const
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
    file.commit();
}

}  // namespace qx::xml
