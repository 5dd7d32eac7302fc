#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qx::test {

// The suite configuration of a copy of the sample suite at `root`: its server,
// favourites, client and install description, and its CD image as the CD-ROM drive D:.
// Each change "Section/Key=value" sets a key (the sample's value replaced, or the key
// added at the end of its section); "Section/Key" alone leaves the key out. The scripts
// and shell tests write the same text with qx_sample_config (scripts/common.sh); a test
// holds the two together.
QByteArray sampleConfig(QString root, const QStringList& changes = {});

}  // namespace qx::test
