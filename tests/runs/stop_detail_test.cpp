// The cause line of a stop: every Windows error in words, the tool's own files never blamed on
// KELOⅡ, and a number only ever beside the system's own text.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "files/progress.h"
#include "files/work_context.h"
#include "runs/stop_detail.h"
#include "support/test_folder.h"

namespace tessival::test {
namespace {

struct CCauseCase {
    const char* name;
    DWORD error;
    bool own;             // the file is below the program folder, not KELOⅡ's
    const char* expected; // the whole line, with <file> for the file as shown
};

TEST(StopDetail, EachCommonErrorHasTheToolsWords) {
    CTestFolder root("cause");
    MakeDirs(root / "tool");
    CNoProgress progress;
    CWorkContext work(root / "tool\\", progress);
    work.m_installedSet.m_strDrawingFolder = root / "Drawing";
    const CCauseCase cases[] = {
        {"held, installed", ERROR_SHARING_VIOLATION, false,
         "<file> "
         "が他のプログラムで使用中です。KELOⅡを終了するか、ウイルス検査が終わるのを待ってから、もう一度お試しください"
         "。"},
        {"locked, own", ERROR_LOCK_VIOLATION, true,
         "<file> "
         "を他のプログラムが開いています。このファイルを開いているプログラム（テキストエディターやバックアップソフトな"
         "ど）"
         "を終了してから、もう一度お試しください。"},
        {"mapped by KELOⅡ", ERROR_USER_MAPPED_FILE, false,
         "<file> をKELOⅡが開いています。KELOⅡを終了してから、もう一度お試しください。"},
        {"no right, own", ERROR_ACCESS_DENIED, true,
         "<file> "
         "を書き込めません。本ツールのフォルダーに書き込む権限がありません。本ツールを書き込めるフォルダー（ドキュメン"
         "トなど）"
         "にコピーしてから、もう一度お試しください。"},
        {"disk full", ERROR_DISK_FULL, true,
         "<file> を書き込むディスクの空き容量が足りません。空き容量を増やしてから、もう一度お試しください。"},
        {"path too long, own", ERROR_FILENAME_EXCED_RANGE, true,
         "<file> "
         "のパスが長すぎます（Windowsのパスは260文字までです）。本ツールを短い名前のフォルダー（C:"
         "\\Tessivalなど）に移して"
         "から、もう一度お試しください。"},
        {"path too long, installed", ERROR_FILENAME_EXCED_RANGE, false,
         "<file> "
         "のパスが長すぎます（Windowsのパスは260文字までです）。KELOⅡを短い名前のフォルダーにインストールし直してくださ"
         "い。"},
        {"cannot be reached", ERROR_CANT_ACCESS_FILE, false,
         "<file> "
         "にアクセスできません。OneDriveなどで、まだダウンロードされていないファイルかもしれません。ファイルを一度開い"
         "てから、"
         "もう一度お試しください。"},
    };
    for (const CCauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (c.own ? root / "tool\\KELO2\\x.bmp" : root / "Drawing\\ICON16\\x.bmp");
        const std::string shown = c.own ? "KELO2\\x.bmp" : "ICON16\\x.bmp";
        std::string expected = c.expected;
        expected.replace(expected.find("<file>"), 6, shown);
        EXPECT_EQ(FileErrorCause(work, file, c.error), expected);
    }
}

TEST(StopDetail, AnyOtherErrorHasTheSystemsTextBesideItsNumber) {
    CTestFolder root("cause");
    CNoProgress progress;
    CWorkContext work(root.Dir(), progress);
    const std::string system = SystemErrorText(ERROR_INVALID_PARAMETER);
    ASSERT_NE(system, "") << "the system has no text for error 87";
    EXPECT_EQ(system.find('\n'), std::string::npos);
    EXPECT_EQ(FileErrorCause(work, root / "a.bmp", ERROR_INVALID_PARAMETER),
              "a.bmp をコピーできませんでした（エラー 87: " + system + "）。");
}

// A file where a folder must be: the file in the way is named, not the folder that is "not found".
TEST(StopDetail, AFileInTheWayOfAFolderIsNamed) {
    CTestFolder root("cause");
    WriteBytes(root / "KELO2", "not a folder");
    CNoProgress progress;
    CWorkContext work(root.Dir(), progress);
    EXPECT_EQ(
        FileErrorCause(work, root / "KELO2\\v5.0_ICON16.partial\\x.bmp", ERROR_PATH_NOT_FOUND),
        "KELO2 "
        "はフォルダーではなくファイルのため、その中に書き込めません。このファイルの名前を変えるか、別の場所に移して"
        "から、もう一度お試しください。");
    EXPECT_EQ(FileErrorCause(work, root / "gone\\x.bmp", ERROR_PATH_NOT_FOUND),
              "gone\\x.bmp のフォルダーが見つかりません。");
}

} // namespace
} // namespace tessival::test
