// The texts the program shows, as CP932 bytes, written out once for every test.
#pragma once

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
    "使い方: Tessival.exe [/switch | /restore | "
    "/?]\n\n/switch\tKELOアイコンに切り替えます。\n/restore\tKELOⅡアイコンに戻します。\n"
    "/?\tこの説明を表示します。\n\n/switch と /restore は画面を出さずに実行し、結果を終了コードと Tessival.log "
    "の最後の行でお知らせします。\nオプションを付けずに起動すると、いつもの画面が開きます。";

} // namespace tessival::test
