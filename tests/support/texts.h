// The texts the program shows, as CP932 bytes, written out once for every test.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace tessival::test {

inline constexpr char kAppTitle[] = "KELOⅡアイコン切り替え";
inline constexpr char kAboutTitle[] = "KELOⅡアイコン切り替えのﾊﾞｰｼﾞｮﾝ情報";
inline constexpr char kText101[] = "KELOⅡアイコン切り替え のﾊﾞｰｼﾞｮﾝ情報(&A)...";
inline constexpr char kText107[] = "KELO2アイコンのバックアップに失敗しました。";
inline constexpr char kText108[] = "KELOアイコンへの切り替えに失敗しました。";
inline constexpr char kText109[] = "KELOアイコンに切り替えました。";
inline constexpr char kText110[] = "KELO2アイコンのバックアップ処理をしています。";
inline constexpr char kText111[] = "KELOアイコンに切り替えています。";
inline constexpr char kText112[] = "KELOⅡアイコンへの切り替えに失敗しました。";
inline constexpr char kText113[] = "KELOⅡアイコンに切り替えています。";
inline constexpr char kText114[] = "KELOⅡアイコンに切り替えました。";
inline constexpr char kText118[] = "CSVファイルの読み込みに失敗しました。";
// The second line of 118 when the map cannot be opened.
inline constexpr char kText120[] =
    "IconIDMap.csvを開けません。Tessival."
    "exeと同じフォルダーにあるか、Excelなどで開いたままになっていないか確かめてください。";
inline constexpr char kText119[] =
    "KELOアイコンに切り替えました。\n切り替えたKelo-Kelo2アイコンの対比表を表示しますか？";
// The stop box of a switch that finds the installation switched and no backup of its originals.
inline constexpr char kText126[] =
    "KELOⅡのアイコンは既にKELOアイコンに切り替わっています。\n元のKELO2アイコンのバックアップが見つかりません。\n"
    "KELO2フォルダーのあるフォルダーから本ツールを起動するか、KELOⅡのアイコンを再インストールしてください。";
inline constexpr char kUsageText[] =
    "使い方: Tessival.exe [/switch | /restore | /status | /verify | /catalog | "
    "/?]\n\n/switch\n\tKELOアイコンに切り替えます。\n"
    "/restore\n\tKELOⅡアイコンに戻します。\n/status\n\t何も変更せずに、切り替えの状態をお知らせします。\n"
    "/verify\n\tバックアップのファイルが壊れていないかを確かめます。\n"
    "/catalog\n\tすべてのアイコンをIDと並べたIconCatalog.htmlを書き出します。\n/?\n\tこの説明を表示します。\n\n"
    "どのオプションも画面を出さずに実行し、結果を終了コードと出力（/switch・/restore・/verify は Tessival.log "
    "の最後の行にも）でお知らせします。\nオプションを付けずに起動すると、いつもの画面が開きます。";

// The log's lines of a /restore that finds no backup.
inline constexpr char kText180[] =
    "KELOⅡアイコンに戻しませんでした。\nこのバージョンのKELOⅡのバックアップが見つかりません。"
    "切り替えたときと同じフォルダーのTessival.exeで実行してください。";

// The stop boxes of a switch that copied no bitmap.
inline constexpr char kText140[] =
    "アイコンを切り替えませんでした。\nIconIDMap."
    "csvに切り替える行がありません。1行目の見出しの下に「旧ID,旧名称,新ID,新名称」の行を追"
    "加してください。";
inline constexpr char kText141[] =
    "アイコンを切り替えませんでした。\nKELOアイコンのビットマップが見つかりません。"
    "Tessival.exeと同じフォルダーに、ICON16とICON24の入ったKELOフォルダーを置いてください。";
inline constexpr char kText142[] = "アイコンを切り替えませんでした。\nKELOⅡのインストール先が見つかりません。"
                                   "KELOⅡが正しくインストールされているか確かめてください。";
inline constexpr char kText143[] = "アイコンを切り替えませんでした。\n対応表の新IDのビットマップがKELOⅡのICON16・"
                                   "ICON24フォルダーにありません。新IDが正しいか、Tessival.logで確かめてください。";
// A switch whose KELO folder holds none of the map's old IDs, or only old looks it could not use.
inline constexpr char kText147[] =
    "アイコンを切り替えませんでした。\nKELOフォルダーに、対応表（IconIDMap.csv）の旧IDのビットマップが1つもありま"
    "せん。旧IDがKELOフォルダーのICON16・ICON24のファイル名（.bmpを除いたもの）と同じか確かめてください。";
inline constexpr char kText148[] = "アイコンを切り替えませんでした。\nKELOフォルダーのビットマップが壊れているか、KELOⅡ"
                                   "のビットマップと大きさが違うため、1つもコピーしませんでした。理由はTessival."
                                   "logで確かめてください。";
// The box of a dialog started while another dialog of the same folder is starting.
inline constexpr char kText149[] = "ほかのKELOⅡアイコン切り替えが、同じKELOⅡのアイコンを処理しています。終わってから、"
                                   "もう一度起動してください。";
// A lock name kept by a program that is not the tool: the text before the name, and after it.
inline constexpr char kText220Before[] = "KELOⅡアイコン切り替えではないプログラムが、使用中を示す名前（";
inline constexpr char kText220After[] = "）を使っているため、実行できません。そのプログラムを終了するか、パソコンを再起"
                                        "動してから、もう一度実行してください。";
// The box of a click of the dialog while another run of the tool holds the installation.
inline constexpr char kText221[] = "ほかのKELOⅡアイコン切り替えが、同じKELOⅡのアイコンを処理しています。終わってから、"
                                   "もう一度ボタンを押してください。";

// The line of box 109 when the comparison table could not be written.
inline constexpr char kText145[] =
    "切り替えたKelo-Kelo2アイコンの対比表（IconTable.html）を書き込めませんでした。"
    "ディスクの空き容量と、IconTable.htmlを開いているプログラムがないかを確かめてください。";

// The third line of question 119 when missing bitmaps were not found.
inline std::string MissingLine(std::size_t missing) {
    return "見つからないビットマップが" + std::to_string(missing) + "件ありました。Tessival.logに一覧があります。";
}
// The line of question 119 after it when some old looks were not copied.
inline std::string UnusableLine(std::size_t unusable) {
    return "壊れているか大きさが違うため、コピーしなかったビットマップが" + std::to_string(unusable) +
           "件ありました。Tessival.logに理由があります。";
}
// Question 119, with that line when some were missing.
inline std::string Text119(std::size_t missing) {
    return missing == 0 ? std::string(kText119) : std::string(kText119) + "\n" + MissingLine(missing);
}

// The state a stopped run leaves, after the cause on its box's second line.
inline std::string NextStep(UINT stopId) {
    if (stopId == 107) return "KELOⅡのアイコンは変更していません。";
    if (stopId == 108) return "「KELOⅡのアイコンに戻す」ボタンで元のアイコンに戻せます。";
    if (stopId == 112)
        return "バックアップはそのまま残っています。KELOⅡを終了してから、もう一度ボタンを押してください。";
    return "";
}

// The second line of a stopped run's box: the file, the cause of a file held by another program,
// and what the state is after that run.
inline std::string HeldLine(const std::string& shownPath, UINT stopId) {
    return shownPath +
           " が他のプログラムで使用中です。KELOⅡを終了するか、ウイルス検査が終わるのを待ってから、もう一度お試しくださ"
           "い。" +
           NextStep(stopId);
}

// A box's text without the third line of question 119, for the tests whose subject is the files
// a run leaves and not how many rows their fixtures miss; the outcome tests check that line.
inline std::string WithoutMissingLine(const std::string& text) {
    const std::string question(kText119);
    if (text.compare(0, question.size(), question) != 0 || text.size() == question.size()) return text;
    return text.substr(0, question.size());
}

} // namespace tessival::test
