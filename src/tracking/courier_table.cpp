#include "tracking/courier_table.h"

#include "courier_table_data.h"
#include "platform/text/gbk.h"

namespace yjx {

QByteArrayView StoredCourierTable() {
    return QByteArrayView(kCourierTableText, sizeof kCourierTableText);
}

bool BuildCourierTable(CourierTable& table, QByteArrayView stored) {
    const QString separator = QStringLiteral("----");
    QStringList lines = gbk::Decode(stored).split(QStringLiteral("\r\n"));
    // A CR LF after the last line ends it; it starts no empty line.
    if (lines.constLast().isEmpty()) lines.removeLast();
    for (const QString& line : lines) {
        const qsizetype nameEnd = line.indexOf(separator);
        if (nameEnd < 0) return false;
        // A second "----" and whatever follows it are dropped, not glued to the code.
        const QStringView rest = QStringView(line).sliced(nameEnd + separator.size());
        const qsizetype codeEnd = rest.indexOf(separator);
        const QStringView code = codeEnd < 0 ? rest : rest.first(codeEnd);
        if (code.isEmpty()) return false;  // a row the service could not be asked about
        table.names.append(line.first(nameEnd));
        table.codes.append(code.toString());
    }
    return table.names.size() == table.codes.size();
}

}  // namespace yjx
