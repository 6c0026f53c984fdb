#!/usr/bin/env bash
# Runs scripts/check_rooms.sh (given as $1) on small trees of its own: a plot file that includes
# something of files, dialogs, settings, the archive or the data window fails the check, naming
# the file and the include; what the plot may include, and the data window's own dialogs, pass;
# a circle between two files of a room still fails.
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# Writes `text` as the only file of the tree besides a plot file that is allowed, runs the check
# and compares its exit status with `want`; on a failure the output must name the file.
expect() {
  local want=$1 file=$2 text=$3
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/plot" "$tree/dataview" "$(dirname "$tree/$file")"
  printf '#include "plot/PlotText.h"\n#include <qcustomplot.h>\n#include <QWidget>\n' >"$tree/plot/Allowed.cpp"
  printf '%b\n' "$text" >"$tree/$file"
  local output status
  output=$(KALVEX_ROOMS_ROOT=$tree "$check" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: $file with '$text': exit $status, expected $want; output: $output"
    failures=$((failures + 1))
  elif [ "$want" -ne 0 ] && ! grep -q "$file" <<<"$output"; then
    echo "FAIL: $file with '$text': the output does not name the file: $output"
    failures=$((failures + 1))
  fi
}

# The plot refuses each of these.
while IFS= read -r include; do
  [ -n "$include" ] && expect 1 plot/Refused.cpp "$include"
done <<'CASES'
#include <QFileDialog>
#include <QMessageBox>
#include <QtWidgets/QMessageBox>
#include <QDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QDialogButtonBox>
#include <QSettings>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QDir>
#include "archive/ArchiveReader.h"
#include "records/ChannelSettings.h"
#include "records/ChannelSettingsFile.h"
#include "records/AtomicSave.h"
#include "dataview/ChannelsPlace.h"
#include "dataview/DataWindow.h"
  #  include   <QFileDialog>
CASES
expect 1 plot/Refused.h '#pragma once\n#include <QSettings>'

# What the plot and the data window may include.
expect 0 plot/Fine.h '#include "records/DataSetTable.h"\n#include "records/ChannelId.h"\n#include <QToolBar>'
expect 0 dataview/Dialogs.cpp '#include <QFileDialog>\n#include <QSettings>\n#include "archive/Archive.h"'
# A comment that names a dialog is no include.
expect 0 plot/Said.cpp '// Files and dialogs (QFileDialog) are the data window'"'"'s.'

# Outside the window nothing reads the Connect button's state or the socket, nor decides by
# the designed status texts; asking the download, and clicking Connect, pass.
expect 1 cli/Run.cpp 'bool Ended(const TForm1& f) { return f.bt_connect->Enabled(); }'
expect 1 cli/Run.cpp 'bool Open(TForm1& f) { return f.ClientSocket1->Active(); }'
expect 1 screenshots/Main.cpp 'while (form.ClientSocket1->Active()) {}'
expect 1 cli/Run.cpp 'if (text == "Access Denied") denied = true;'
expect 1 dataview/Status.cpp 'bool Timeout(const std::string& s) { return s == "Timeout - Connection closed"; }'
expect 0 cli/Run.cpp 'void Go(TForm1& f) { f.bt_connect->Click(); }\nbool Ended(const TForm1& f) { return !f.Download1->Running(); }'

# One file of a room including another passes; the two including each other do not.
expect 0 dataview/A.h '#include "dataview/B.h"'
printf '#include "dataview/A.h"\n' >"$tree/dataview/B.cpp"
if KALVEX_ROOMS_ROOT=$tree "$check" >/dev/null 2>&1; then
  echo "FAIL: the circle dataview/A.h <-> dataview/B.cpp passed"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "every case as expected"
exit $((failures > 0))
