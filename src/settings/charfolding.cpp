#include "charfolding.h"

#include <array>
#include <bitset>
#include <vector>

namespace {

struct PassSource
{
    const char16_t *characters;
    char16_t replacement;
};

// Each list is kept as written (duplicates included); order decides which
// replacement a character listed twice receives.
const PassSource kPasses[] = {
    { u"ⒶĄąǻåⓐâãāΑẫªÃ∆ĀẮääÆᎯ₳ǺαάǠắẰằẳẴẵÄÅÀÁÂàáᗩ@ȺǞΆΔĂăǼаǽẶАẪæ∀", u'a' },
    { u"βßδВⒷвЂⓑΒ฿ℬᏰᗷᗽᗾᗿƁƀხ␢ᗸᗹᛔᗸᗹ", u'b' },
    { u"ÇĈĉⓒćςḈċčĆ¢çⒸĊ©כČ☾ℭℂḉ⊂ႺᏨ₡Сс", u'c' },
    { u"ĐĎďđĎⓓďĐđDd∂ÐðⒹÐĎĐðďđᗫƊĎďĐđð∂₫ȡᚦᚧДďĐđð∂₫ȡДд", u'd' },
    { u"ξĒ∑ⒺÉⓔĘ£ęεЕеέéèÈÊËĖĚƏêëēėěəḜẽẻ℮ẹΣΈΕ€єёЄẾEӘeعỀĔәĕỂỄЁℰℯໂ६Ҿҿ", u'e' },
    { u"ғFⓕ₣ƒfℱ∮ḞⒻḟჶᶂφᚨᚩᚪᚫ", u'f' },
    { u"ĢġĝⓖGģgĜĞğĠᏩⒼᎶℊǤǥפᶃ₲", u'g' },
    { u"ħђңћⓗⒽਮዘዙዚዛዜዝዞዟℍℋℎℌℏዙᏥĤĦΉḨӇӈĤĥНнĦЋΉЊњhℍℋℎℌℏዙᏥ廾ḨҺḩ♄ਮ", u'h' },
    { u"ĩأïỊîĬⓘІϊIⒾĮЇįÍΐİΪíĨίÌιìĪÏÎīїΊĭiıℐᎥ", u'i' },
    { u"ĴįĲⓙⒿĳĵјJjჟᶖɉℑ", u'j' },
    { u"ĶЌķҜⓀⓚ₭KᛕᏦkќҝᶄҠҡκКк£ĸ", u'K' },
    { u"ĹĻĽĿⓛŁιⓁLľlŀłĺζļℒℓ₤ḼḽȴᏝ", u'l' },
    { u"m₥ℳʍⓜᶆḾḿⓂ♍ᗰᙢМм爪♏ጠᛖ", u'm' },
    { u"ŅŇńŋñⓝηⓃ₦ŊŃήņnňחŉÑNℕȵℵหກ⋒Ӈӈ", u'n' },
    { u"ØǾŌΘŏøⓞⓄốσōòΌỞŎÓỜÒỚŐőỔỢÔǿםטôợổỌÖОо০ℴტóόöÕõờớọӪӫοθΟŒƠœơ٥", u'o' },
    { u"ρÞⓅῥþℙ℘ⓟᎮᎵРр尸Ҏҏᶈ₱☧ᖘק₽թǷթℙ℘ρᎮᎵ尸Ҏҏᶈ₱☧ᖘק₽Ƿ"
      u"Ҏ"
      u"ҏ",
      u'p' },
    { u"qQŒⓆœØỢℚⓠᶐǬǭჹ૧", u'q' },
    { u"ŖŘŗⓇ®ⓡRrŔŕřℝℜℛ℟ჩᖇᶉᏒ尺ᚱ", u'r' },
    { u"ŠﮐⓈşﮚﻯⓢ§šSѕŚśŞŝŜȘșᏕṦṧȿ₰∫$ֆՏక", u's' },
    { u"Ŧŧ†ŤⓉTtⓣτТтΐŢ⍑⍡Ṫ₮ţť₸干ṫナᎿᏆテ", u't' },
    { u"ÛنüŪⓊЏUⓤỤỦỨỪỬỮỰϋύΰúÙÚuџμИиùûÜửữựυµừŨũūŬŭŰűůŮƯư∪ᙀԱ", u'u' },
    { u"✔✓∨√ᏉⓥṼⓋṽᶌ℣", u'v' },
    { u"ŴẀẁⓦẂẃẄשẅⓌωώwWŵ₩ᏔᎳฬᗯᙡѡШшಎಭᏊᏇผฝพฟ", u'w' },
    { u"χҲҳ×✗Ⓧ✘ⓧא᙭ჯẌẍᶍХх", u'x' },
    { u"¥γЎұ۳ỳỴⓨעɣᎩᎽẎẏϒɤ￥௶ႸўỷỵýΫÿУⓎуΎŶŸÝỲŷ", u'y' },
    { u"źŽŹżžⓏⓩℤ乙ẐẑɀᏃ", u'z' },
    { u"୮┍ℾ", u'г' },
    { u"ҔҕϬϭচঢ়ƃɓ", u'б' },
    { u"ℬᏰβ฿ßᗷᗽᗾᗿƁᏰᗸᗹᛔ", u'в' },
    { u"ᛤ♅ҖҗӜӝӁӂ", u'ж' },
    { u"ՅℨჳЗ", u'з' },
    { u"นựӤӥ", u'и' },
    { u"ŨũŪūŬŭÙúÚùҊҋ", u'й' },
    { u"ለሉሊሌልሎᏗᏁ", u'л' },
    { u"Ոगກ⋒Ҧҧກ⋒", u'п' },
    { u"ՓփႴቁቂቃቄቅቆቇቈᛄ", u'ф' },
    { u"ԱųԱųŲ", u'ц' },
    { u"Կկ੫ႡӴӵҸҹ", u'ч' },
    { u"պખ", u'щ' },
    { u"Ӹӹ", u'ы' },
    { u"ѢѣЪъ৮", u'ь' },
    { u"∋∌∍ヨӬӭ℈", u'э' },
    { u"ਠ", u'ю' },
};

constexpr int kTableSize = 0x10000;

// One replacement per UTF-16 code unit. The passes are replayed in order on
// every code unit they reach (rather than taking the first list that names a
// character), so the table equals pass-by-pass folding even where a
// replacement is listed again by a later pass.
struct FoldingTable
{
    std::array<char16_t, kTableSize> map;

    FoldingTable()
    {
        for (int i = 0; i < kTableSize; ++i)
            map[i] = char16_t(i);
        // Only code units listed by some pass can ever change.
        std::vector<char16_t> reached;
        std::bitset<kTableSize> isReached;
        for (const FoldingPass &pass : foldingPasses()) {
            std::bitset<kTableSize> inPass;
            for (QChar c : pass.characters) {
                inPass.set(c.unicode());
                if (!isReached.test(c.unicode())) {
                    isReached.set(c.unicode());
                    reached.push_back(c.unicode());
                }
            }
            for (char16_t unit : reached) {
                if (inPass.test(map[unit]))
                    map[unit] = pass.replacement.unicode();
            }
        }
    }
};

const FoldingTable &foldingTable()
{
    static const FoldingTable table;
    return table;
}

} // namespace

const QVector<FoldingPass> &foldingPasses()
{
    static const QVector<FoldingPass> passes = [] {
        QVector<FoldingPass> list;
        for (const PassSource &source : kPasses)
            list.append({ QString::fromUtf16(source.characters), QChar(source.replacement) });
        return list;
    }();
    return passes;
}

void replaceModifiedCharacters(QString &text, const QString &)
{
    if (text.isEmpty())
        return;
    const auto &map = foldingTable().map;
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    // Most texts need no change: only detach from a shared copy at the first hit.
    const QChar *p = begin;
    while (p != end && map[p->unicode()] == p->unicode())
        ++p;
    if (p == end)
        return;
    const int first = int(p - begin);
    QChar *out = text.data();
    const int size = text.size();
    for (int i = first; i < size; ++i)
        out[i] = QChar(map[out[i].unicode()]);
}
