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
inline constexpr char kText119[] =
    "KELOアイコンに切り替えました。\n切り替えたKelo-Kelo2アイコンの対比表を表示しますか？";
inline constexpr char kText120[] =
    "KELOⅡのアイコンは既にKELOアイコンに切り替わっています。\n元のKELO2アイコンのバックアップが見つかりません。\n"
    "KELO2フォルダーのあるフォルダーから本ツールを起動するか、KELOⅡのアイコンを再インストールしてください。";

} // namespace tessival::test
