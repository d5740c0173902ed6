/*
 * Checks the two stages that build the item preview page, and the dialog for a page region's
 * settings. PreviewTemplate::compose turns a layout and an optional style file into template text
 * with %%%VARid,…%%% markers. ItemHtml::genItemHTML then fills those markers with one record's
 * values. page() chains the two stages the same way the preview does. Each test runs on a
 * PreviewFixture that init() opens and cleanup() closes, so no database, record or file outlives
 * its test. The CTemplatesSubSetting tests read and write region settings in a QMap keyed
 * "item_preview[,]database[,]layout[,]region".
 */
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomespinbox.h"
#include "ctemplatessubsetting.h"
#include "itemhtml.h"
#include "previewfixture.h"
#include "previewtemplate.h"

#include <QImageReader>
#include <QPushButton>
#include <QtTest>

#include <cmath>

// Composition of the template text, the page of one item and the region
// settings dialog, without a web view.
class TestPreviewCompose : public QObject
{
    Q_OBJECT

private slots:
    // A failed open in init() fails the coming test function before its body runs, so no test runs
    // against a half-built fixture.
    void init() { QVERIFY(m_f.open()); }
    void cleanup() { m_f.close(); }

    // Each _data slot adds the rows that its same-named test reads with QFETCH. Qt Test runs that
    // test once for every row.
    void fieldFragments_data();
    void fieldFragments();
    void regionCustomisation_data();
    void regionCustomisation();
    void customisationMarkerTwiceIsReplacedTwice();
    void styleFiles_data();
    void styleFiles();
    void styleFileReferencesAreMadeAbsolute();
    void currentLayoutOutsideTheListBecomesZero_data();
    void currentLayoutOutsideTheListBecomesZero();
    void noFieldsOrNoLayoutsComposeNothing();

    void hiddenEmptyFields_data();
    void hiddenEmptyFields();
    void ratingStars_data();
    void ratingStars();
    void tagsInValueListOrder();
    void identifierEndsAtTheComma();
    void scrollBarStyleOnlyBeforeTheXhtmlRoot();
    void bracketCodesBecomeTags();
    void markingWithoutSearchChangesNothing();
    void searchHitsMarkTextNotAddresses();

    void textValues_data();
    void textValues();
    void attachedFileLinks();
    void imageListNamePositions_data();
    void imageListNamePositions();
    void imageListRealSizeAndScale();
    void waitingThumbnailHoldsItsShownSize_data();
    void waitingThumbnailHoldsItsShownSize();

    void regionDialog_data();
    void regionDialog();
    void regionDialogCancelKeepsTheMap();
    void newLayoutHasNoRegionSettings();

private:
    // Renders a record through a layout the way the preview does. Flags and hideEmpty pass
    // straight through, and scale defaults to 1.0.
    QString page(DF::slinedata *record, const DF::layoutType &layout,
                 const ItemHtml::Flags &flags = {}, bool hideEmpty = false, double scale = 1.0);
    // Holds the database, its home folder and the image store, all rebuilt for every test
    // function.
    PreviewFixture m_f;
};

QString TestPreviewCompose::page(DF::slinedata *record, const DF::layoutType &layout,
                                 const ItemHtml::Flags &flags, bool hideEmpty, double scale)
{
    // The same scale reaches both compose() and context.textScale, so sizes written into the
    // template and sizes the renderer computes agree.
    const PreviewTemplate::Composed composed
        = PreviewTemplate::compose(*m_f.db, &layout, scale, m_f.home->path());
    ItemHtml::Context context;
    context.hideEmptyFields = hideEmpty;
    context.textScale = scale;
    QString html;
    // The record's values replace the markers in composed.text; the finished page lands in html.
    ItemHtml::genItemHTML(html, composed.text, m_f.db.get(), record, flags, context);
    return html;
}

// ---- Composition -----------------------------------------------------------------

void TestPreviewCompose::fieldFragments_data()
{
    // change names one edit that fieldFragments makes to the field's default layout entry. Every
    // string in has must occur in the fragment, and none in hasNot may.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("has");
    QTest::addColumn<QStringList>("hasNot");
    // Template fragments join their lines with CRLF, so the expected strings are built with it.
    const QString nl = QStringLiteral("\r\n");
    QTest::newRow("Icon field: wrapper without marker")
        << "icon"
        << "" << QStringList { "<div align=\"left\">", "</span></div>" }
        << QStringList { "%%%", "<br />" };
    QTest::newRow("title and value hidden: no line end")
        << "title"
        << "hide both" << QStringList { "</span></div>" } << QStringList { "<br />", "%%%" };
    // With the separator above, a "<br>" and a line end come right after the opening tag's ">" and
    // before the title marker.
    QTest::newRow("separator above") << "title"
                                     << "above"
                                     << QStringList { "\">"
                                                      "<br>"
                                                      + nl + "%%%VARtitle,0%%%: " }
                                     << QStringList {};
    QTest::newRow("separator below")
        << "title"
        << "below" << QStringList { "<br />" + nl + "<br>" + nl + "</span></div>" }
        << QStringList {};
    // 57 and 58 bracket the font weight at which the title is wrapped in <b>.
    QTest::newRow("weight 57 is not bold") << "title"
                                           << "57" << QStringList {} << QStringList { "<b>" };
    QTest::newRow("weight 58 is bold")
        << "title"
        << "58" << QStringList { "<b>%%%VARtitle,0%%%: </b>" } << QStringList {};
    // Rating titles end with a colon and two blanks; the value sits in a span of class
    // ratingstyle.
    QTest::newRow("Rating title: colon and two blanks")
        << "rating"
        << "" << QStringList { "%%%VARrating,0%%%:  <", "<span class=\"ratingstyle\">" }
        << QStringList {};
    // Parameters ride inside the marker itself. The 200,200 pair sits where
    // waitingThumbnailHoldsItsShownSize puts the box width and height. A second marker, VARpics,2,
    // follows on the next line.
    QTest::newRow("Image List, name below")
        << "pics"
        << "bottom"
        << QStringList { "%%%VARpics,1,1,200,200,,bottom,<br>%%%" + nl + "<br>%%%VARpics,2%%%" }
        << QStringList {};
    // The double quotes in the alignment value come out as &quot;, so the value cannot close the
    // align attribute.
    QTest::newRow("alignment cannot add attributes")
        << "title"
        << "align" << QStringList { "<div align=\"x&quot; onmouseover=&quot;y\">" }
        << QStringList { "\" onmouseover" };
    // In the font family, the apostrophe gets a backslash and the double quote becomes \&quot;, so
    // the name stays inside its single-quoted CSS string.
    QTest::newRow("font family stays inside its CSS string")
        << "title"
        << "family" << QStringList { "font-family: 'a\\'; x:\\&quot;';" } << QStringList { "x:\"" };
}

void TestPreviewCompose::fieldFragments()
{
    QFETCH(QString, id);
    QFETCH(QString, change);
    QFETCH(QStringList, has);
    QFETCH(QStringList, hasNot);
    // Rows whose change matches no branch, such as the empty ones, keep the fixture's entry
    // unchanged.
    DF::layoutField e = PreviewFixture::entry(id);
    if (change == QLatin1String("hide both"))
        e.titleVisible = e.valueVisible = false;
    else if (change == QLatin1String("above"))
        e.separator = change;
    else if (change == QLatin1String("below"))
        e.separator = change;
    else if (change == QLatin1String("57"))
        e.titleFont.setWeight(57);
    else if (change == QLatin1String("58"))
        e.titleFont.setWeight(58);
    else if (change == QLatin1String("bottom"))
        e.alignNameImage = change;
    else if (change == QLatin1String("align"))
        e.align = QStringLiteral("x\" onmouseover=\"y");
    else if (change == QLatin1String("family"))
        e.titleFont.setFamily(QStringLiteral("a'; x:\""));
    DF::layoutType layout;
    layout.fields = { e };
    // Builds only the fragment for field 0 of this one-field layout, at scale 1.0, without a page
    // around it.
    const QString html = PreviewTemplate::genTemplateField(*m_f.db, 0, layout, 1.0);
    for (const QString &part : has)
        QVERIFY2(html.contains(part), qPrintable(html));
    for (const QString &part : hasNot)
        QVERIFY2(!html.contains(part), qPrintable(html));
    // Whatever the change, a fragment is exactly one div and ends by closing its span and div.
    QCOMPARE(html.count(QStringLiteral("<div")), 1);
    QVERIFY(html.endsWith(QStringLiteral("</span></div>")));
}

void TestPreviewCompose::regionCustomisation_data()
{
    // A value has the form "width[,]widthAuto[|]colour[,]colourAuto". A "true" Auto flag drops
    // that property. For example, "120px[,]false[|]#ff0000[,]false" gives background-color first
    // and then width.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("attribute");
    QTest::newRow("colour and width") << "120px[,]false[|]#ff0000[,]false"
                                      << " style=\"background-color: #ff0000; width: 120px; \"";
    QTest::newRow("colour only") << "120px[,]true[|]#00ff00[,]false"
                                 << " style=\"background-color: #00ff00; \"";
    QTest::newRow("width only") << "50%[,]false[|]#00ff00[,]true"
                                << " style=\"width: 50%; \"";
    // With both flags true, nothing is added, yet the marker still goes.
    QTest::newRow("both Auto") << "120px[,]true[|]#ff0000[,]true"
                               << "";
    // Without "[|]" the value is ignored, and the marker is removed all the same.
    QTest::newRow("malformed") << "120px"
                               << "";
    // The quotes in the colour come out as &quot; inside the style, so no new attribute can start.
    QTest::newRow("colour cannot add attributes")
        << "1px[,]true[|]red;\" onclick=\"x[,]false"
        << " style=\"background-color: red;&quot; onclick=&quot;x; \"";
}

void TestPreviewCompose::regionCustomisation()
{
    QFETCH(QString, value);
    QFETCH(QString, attribute);
    // The marker sits inside the opening tag, so the style attribute lands right after id="left".
    // The expected text shows the marker gone.
    QString text = QStringLiteral("<td id=\"left\"<!--POS4_DIV-->>");
    PreviewTemplate::addCustomization(text, value, QStringLiteral("<!--POS4_DIV-->"));
    QCOMPARE(text, QStringLiteral("<td id=\"left\"") + attribute + QStringLiteral(">"));
}

void TestPreviewCompose::customisationMarkerTwiceIsReplacedTwice()
{
    // Each occurrence of the marker gets the same attribute, not just the first.
    QString text = QStringLiteral("<a<!--POS0_TAB-->><b<!--POS0_TAB-->>");
    PreviewTemplate::addCustomization(text, QStringLiteral("9px[,]false[|]#000000[,]true"),
                                      QStringLiteral("<!--POS0_TAB-->"));
    QCOMPARE(text, QStringLiteral("<a style=\"width: 9px; \"><b style=\"width: 9px; \">"));
}

void TestPreviewCompose::styleFiles_data()
{
    // templateFile is written into the layout folder with content, unless its name is
    // Missing.html. start is how the composed text must begin.
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("start");
    // "Default" is read like any other file name: its own text is used, with %%POS0%% replaced by
    // the field's div.
    QTest::newRow("\"Default\" is a file name")
        << "Default" << QByteArray("<p>own %%POS0%%</p>") << "<p>own <div";
    // With no file, and likewise with an empty file, compose falls back to its built-in page.
    QTest::newRow("missing file gives the built-in page")
        << "Missing.html" << QByteArray() << "<!DOCTYPE html";
    QTest::newRow("empty file gives the built-in page")
        << "Empty.html" << QByteArray("") << "<!DOCTYPE html";
    // The explicit length keeps the zero byte and the "<script>" after it in the array. The
    // expected start shows reading stops at the zero.
    QTest::newRow("a zero byte ends the file")
        << "Zero.html" << QByteArray("<i>%%POS0%%</i>\0<script>", 25) << "<i><div";
}

void TestPreviewCompose::styleFiles()
{
    QFETCH(QString, templateFile);
    QFETCH(QByteArray, content);
    QFETCH(QString, start);
    const QString folder = PreviewTemplate::layoutFolder(m_f.home->path());
    // Missing.html is never written, so its path does not exist.
    if (templateFile != QLatin1String("Missing.html"))
        QVERIFY(TestSupport::writeFile(folder + templateFile, content));
    const DF::layoutType layout
        = PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("title") }, templateFile);
    const PreviewTemplate::Composed composed
        = PreviewTemplate::compose(*m_f.db, &layout, 1.0, m_f.home->path());
    QVERIFY2(composed.text.startsWith(start), qPrintable(composed.text.left(80)));
    // This holds for every row, and for the zero-byte row it shows that the text past the zero was
    // dropped.
    QVERIFY(!composed.text.contains(QStringLiteral("<script>")));
    QVERIFY(composed.baseUrl.isLocalFile());
}

void TestPreviewCompose::styleFileReferencesAreMadeAbsolute()
{
    // The folder name holds a blank, so the base address needs percent-encoding.
    const QString data = m_f.home->path() + QStringLiteral("/my data");
    const QString folder = PreviewTemplate::layoutFolder(data);
    QVERIFY(TestSupport::writeFile(
        folder + QStringLiteral("Gallery.html"),
        "<img src=\"Gallery/a.png\"><img src='Gallery/b.png'>"
        "<div style=\"background:url(Gallery/c.png)\"></div><img src=\"Other/d.png\">"));
    const DF::layoutType layout = PreviewFixture::layout(
        QStringLiteral("L"), { QStringLiteral("title") }, QStringLiteral("Gallery.html"));
    const PreviewTemplate::Composed composed
        = PreviewTemplate::compose(*m_f.db, &layout, 1.0, data);
    // FullyEncoded turns the blank into %20; the prefixed src uses this encoded form.
    const QString url = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    QVERIFY(url.contains(QStringLiteral("my%20data")));
    QCOMPARE(composed.baseUrl, QUrl::fromLocalFile(folder));
    QCOMPARE(composed.text,
             QStringLiteral("<img src=\"") + url
                 + QStringLiteral("Gallery/a.png\"><img src='Gallery/b.png'>"
                                  "<div style=\"background:url(Gallery/c.png)\"></div>"
                                  "<img src=\"Other/d.png\">"));
}

void TestPreviewCompose::currentLayoutOutsideTheListBecomesZero_data()
{
    QTest::addColumn<int>("current");
    // With three layouts, 7 lies past the end and -1 before the start.
    QTest::newRow("past the end") << 7;
    QTest::newRow("negative") << -1;
}

void TestPreviewCompose::currentLayoutOutsideTheListBecomesZero()
{
    QFETCH(int, current);
    m_f.setLayouts({ PreviewFixture::layout(QStringLiteral("A"), { QStringLiteral("title") }),
                     PreviewFixture::layout(QStringLiteral("B"), { QStringLiteral("notes") }),
                     PreviewFixture::layout(QStringLiteral("C"), { QStringLiteral("price") }) });
    // Passing nullptr as the layout makes compose take doc.curLayout. The test expects compose to
    // reset an index outside the list to 0 and to use layout A.
    m_f.db->doc.curLayout = current;
    const PreviewTemplate::Composed composed
        = PreviewTemplate::compose(*m_f.db, nullptr, 1.0, m_f.home->path());
    QCOMPARE(m_f.db->doc.curLayout, 0);
    // A title marker from layout A is present and the notes marker from B is absent, which shows
    // the first layout was the one composed.
    QVERIFY(composed.text.contains(QStringLiteral("%%%VARtitle,1%%%")));
    QVERIFY(!composed.text.contains(QStringLiteral("%%%VARnotes,1%%%")));
}

void TestPreviewCompose::noFieldsOrNoLayoutsComposeNothing()
{
    // In the fixture's starting state, with no layout given, compose reports that nothing was
    // composed.
    QVERIFY(!PreviewTemplate::compose(*m_f.db, nullptr, 1.0, m_f.home->path()).composed);
    // Once the header's fields are cleared, even an explicit layout without fields composes
    // nothing.
    m_f.db->doc.docHeader.clear();
    const DF::layoutType layout = PreviewFixture::layout(QStringLiteral("L"), {});
    QVERIFY(!PreviewTemplate::compose(*m_f.db, &layout, 1.0, m_f.home->path()).composed);
}

// ---- Rendering -------------------------------------------------------------------

void TestPreviewCompose::hiddenEmptyFields_data()
{
    // With hideEmptyFields on, stays tells whether the field's row must survive. A number 0, a
    // rating 0 and an empty image list count as values and stay.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stays");
    QTest::newRow("empty String") << "title"
                                  << "" << false;
    QTest::newRow("String with text") << "title"
                                      << "x" << true;
    QTest::newRow("empty Text") << "notes"
                                << "" << false;
    QTest::newRow("date -/-/-") << "date"
                                << "0" << false;
    QTest::newRow("empty Category") << "country"
                                    << "" << false;
    QTest::newRow("empty Fixed Category") << "state"
                                          << "" << false;
    QTest::newRow("empty Tags") << "tags"
                                << "" << false;
    QTest::newRow("Formula nan") << "formula"
                                 << "nan" << false;
    QTest::newRow("Number 0 stays") << "price"
                                    << "0" << true;
    QTest::newRow("Rating 0 stays") << "rating"
                                    << "0" << true;
    QTest::newRow("empty Image List stays") << "pics"
                                            << "" << true;
}

void TestPreviewCompose::hiddenEmptyFields()
{
    QFETCH(QString, id);
    QFETCH(QString, value);
    QFETCH(bool, stays);
    // The neighbours "12" and "123", one id a prefix of the other, frame the tested field.
    // Removing its row must not take theirs.
    DF::slinedata *r = m_f.addRecord();
    m_f.setString(r, QStringLiteral("12"), QStringLiteral("twelve"));
    m_f.setString(r, QStringLiteral("123"), QStringLiteral("one-two-three"));
    const int i = m_f.field(id);
    // String-like fields get the row's text. Date and rating get 0, and the formula gets a NaN
    // result. Price, tags and pics keep what addRecord gave them.
    if (id == QLatin1String("title") || id == QLatin1String("notes")
        || id == QLatin1String("country") || id == QLatin1String("state"))
        m_f.setString(r, id, value);
    else if (id == QLatin1String("date"))
        r->setIntValue(i, 0, DF::TypeDate, id);
    else if (id == QLatin1String("rating"))
        r->setIntValue(i, 0, DF::TypeRating, id);
    else if (id == QLatin1String("formula"))
        static_cast<DF::SDTFormula *>(r->getField(i))->numberResult = std::nan("");
    const DF::layoutType layout = PreviewFixture::layout(
        QStringLiteral("L"), { QStringLiteral("12"), id, QStringLiteral("123") });
    const QString html = page(r, layout, {}, true);
    // Field titles appear as "T_" plus the id, followed by ": ". Their presence tells whether the
    // row was kept.
    QCOMPARE(html.contains(QStringLiteral("T_") + id + QStringLiteral(": ")), stays);
    // The neighbours keep their rows, and the page keeps its shape.
    QVERIFY(html.contains(QStringLiteral("T_12: ")));
    QVERIFY(html.contains(QStringLiteral("T_123: ")));
    QVERIFY(html.contains(QStringLiteral("</html>")));
    // Equal counts of opening and closing divs show a hidden row is removed whole, not cut
    // mid-tag.
    QCOMPARE(html.count(QStringLiteral("<div")), html.count(QStringLiteral("</div>")));
    // Without hiding, a date of 0 shows as "-/-/-". It is this placeholder that counts as empty
    // when hiding.
    if (id == QLatin1String("date")) {
        const QString shown = page(r, layout, {}, false);
        QVERIFY(shown.contains(QStringLiteral("-/-/-")));
    }
}

void TestPreviewCompose::ratingStars_data()
{
    // useCharaterStar picks the numeric reference &#9733; for each star instead of the character
    // U+2605; a rating of 3 gives three of either.
    QTest::addColumn<bool>("characterReference");
    QTest::addColumn<QString>("stars");
    QTest::newRow("characters") << false << QString(3, QChar(0x2605));
    QTest::newRow("references") << true << QStringLiteral("&#9733;&#9733;&#9733;");
}

void TestPreviewCompose::ratingStars()
{
    QFETCH(bool, characterReference);
    QFETCH(QString, stars);
    DF::slinedata *r = m_f.addRecord();
    r->setIntValue(m_f.field(QStringLiteral("rating")), 3, DF::TypeRating,
                   QStringLiteral("rating"));
    ItemHtml::Flags flags;
    flags.useCharaterStar = characterReference;
    const QString html
        = page(r, PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("rating") }), flags);
    QVERIFY(html.contains(QStringLiteral("<span class=\"ratingstyle\">") + stars
                          + QStringLiteral("</span>")));
}

void TestPreviewCompose::tagsInValueListOrder()
{
    DF::slinedata *r = m_f.addRecord();
    // Three indexes are stored, but the expected text names two, each followed by "; ", so index 7
    // adds no name.
    r->setListIntValue(m_f.field(QStringLiteral("tags")), { 2, 0, 7 }, QStringLiteral("tags"));
    const QString html
        = page(r, PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("tags") }));
    QVERIFY(html.contains(QStringLiteral(">Blue; Red; <")));
}

void TestPreviewCompose::identifierEndsAtTheComma()
{
    DF::slinedata *r = m_f.addRecord();
    // Ids "12" and "123" share a prefix. The marker for 12 must end at its comma and not take the
    // value of 123; no marker may be left over.
    m_f.setString(r, QStringLiteral("12"), QStringLiteral("twelve"));
    m_f.setString(r, QStringLiteral("123"), QStringLiteral("one-two-three"));
    const QString html
        = page(r,
               PreviewFixture::layout(QStringLiteral("L"),
                                      { QStringLiteral("12"), QStringLiteral("123") }));
    QVERIFY(html.contains(QStringLiteral("T_12: </span>")));
    QVERIFY(html.contains(QStringLiteral(">twelve<")));
    QVERIFY(html.contains(QStringLiteral("T_123: </span>")));
    QVERIFY(html.contains(QStringLiteral(">one-two-three<")));
    QVERIFY(!html.contains(QStringLiteral("%%%")));
}

void TestPreviewCompose::scrollBarStyleOnlyBeforeTheXhtmlRoot()
{
    DF::slinedata *r = m_f.addRecord();
    ItemHtml::Flags flags;
    flags.hideScrollBar = true;
    const QString style = QStringLiteral("<style media=\"screen\" type=\"text/css\">    "
                                         "body::-webkit-scrollbar { display: none;  }</style>"
                                         "<html xmlns");
    const QString builtIn
        = page(r, PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("title") }), flags);
    // The block is inserted exactly once into the built-in page.
    QCOMPARE(builtIn.count(style), 1);
    QVERIFY(TestSupport::writeFile(PreviewTemplate::layoutFolder(m_f.home->path())
                                       + QStringLiteral("Plain.html"),
                                   "<html><body>%%POS0%%</body></html>"));
    const QString plain
        = page(r,
               PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("title") },
                                      QStringLiteral("Plain.html")),
               flags);
    QVERIFY(!plain.contains(QStringLiteral("<style")));
}

void TestPreviewCompose::bracketCodesBecomeTags()
{
    DF::slinedata *r = m_f.addRecord();
    m_f.setString(r, QStringLiteral("title"), QStringLiteral("[b]bold[/b]"));
    const QString html
        = page(r, PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("title") }));
    // Bracket codes in a value become HTML tags.
    QVERIFY(html.contains(QStringLiteral("<b>bold</b>")));
}

void TestPreviewCompose::markingWithoutSearchChangesNothing()
{
    DF::slinedata *r = m_f.addRecord();
    // The values hold markup, an ampersand, an address and a line feed, so the comparison covers
    // escaping, linking and line breaks.
    m_f.setString(r, QStringLiteral("title"), QStringLiteral("A <i>b</i> & <script>x</script>"));
    m_f.setString(r, QStringLiteral("notes"), QStringLiteral("see http://h/a\nline"));
    const DF::layoutType layout = PreviewFixture::layout(
        QStringLiteral("L"), { QStringLiteral("title"), QStringLiteral("notes") });
    ItemHtml::Flags marked;
    marked.markSearchHits = true;
    // With marking on but no search active, the page must match the unmarked one character for
    // character.
    QCOMPARE(page(r, layout, marked), page(r, layout));
}

void TestPreviewCompose::searchHitsMarkTextNotAddresses()
{
    DF::slinedata *r = m_f.addRecord();
    m_f.setString(r, QStringLiteral("title"), QStringLiteral("<a href=\"http://h/bird\">Bird</a>"));
    // An active filter with "bird" as its quick-filter value is the search whose hits get marked.
    m_f.db->activeFilter = 1;
    DF::FILTERS_OP op;
    op.value = QStringLiteral("bird");
    op.searchValue = QStringLiteral("bird");
    m_f.db->quickFilter.ops = { op };
    ItemHtml::Flags flags;
    flags.markSearchHits = true;
    const QString html
        = page(r, PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("title") }), flags);
    // The hit in the link text is wrapped in a span with the highlight colour, though the text's
    // capital B differs from the search value.
    QVERIFY2(html.contains(QStringLiteral("<span style=\"background-color: #F6CA29\">Bird</span>")),
             qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("href=\"http://h/bird\"")));
    // The colour occurs once: the "bird" in the href is left as written, so the link keeps
    // working.
    QCOMPARE(html.count(QStringLiteral("#F6CA29")), 1);
}

// ---- Text values and pictures --------------------------------------------------------

void TestPreviewCompose::textValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    // For each scheme, an address right after a quote is not linked. The quote becomes &quot; and
    // the rest stays plain text.
    for (const char *scheme : { "http://", "https://", "ftp://", "file://" }) {
        const QString s = QString::fromLatin1(scheme);
        QTest::addRow("address after a quote, %s", scheme) << QStringLiteral("x\"") + s
                + QStringLiteral("h/a") << QStringLiteral("x&quot;") + s + QStringLiteral("h/a");
    }
    // An address ends at the next blank; the text after it stays outside the link.
    QTest::newRow("address ends before a blank") << "go http://h/a now"
                                                 << "go <a href=\"http://h/a\">http://h/a</a> now";
    QTest::newRow("address runs to the end") << "go http://h/a"
                                             << "go <a href=\"http://h/a\">http://h/a</a>";
    QTest::newRow("two addresses, one blank")
        << "http://h/a http://h/b"
        << "<a href=\"http://h/a\">http://h/a</a> <a href=\"http://h/b\">http://h/b</a>";
    QTest::newRow("ftp address") << "get ftp://h/a.zip now"
                                 << "get <a href=\"ftp://h/a.zip\">ftp://h/a.zip</a> now";
    // The Text editor's link to a file dropped and left where it lies.
    QTest::newRow("file outside the database's folder")
        << "file:////elsewhere/manual.pdf"
        << "<a href=\"file:////elsewhere/manual.pdf\">[manual.pdf]</a>";
    // A file address naming another machine gives an anchor without href, shown by its file name
    // in brackets.
    QTest::newRow("file on another machine") << "file://server/a.pdf"
                                             << "<a>[a.pdf]</a>";
    // The scheme is lowercased in the href, while the shown text keeps its capitals.
    QTest::newRow("capital scheme") << "HTTP://h/A"
                                    << "<a href=\"http://h/A\">HTTP://h/A</a>";
    // The line feed becomes <br> and the carriage return before it is kept.
    QTest::newRow("line feed and carriage return") << "a\r\nb"
                                                   << "a\r<br>b";
    // A quote inside an address is %22 in the href and &quot; in the shown text.
    QTest::newRow("quote in an address is encoded")
        << "http://h/\"onmouseover=\"x"
        << "<a href=\"http://h/%22onmouseover=%22x\">http://h/&quot;onmouseover=&quot;x</a>";
    QTest::newRow("script is shown as text") << "<script>alert(1)</script>"
                                             << "&lt;script&gt;alert(1)&lt;/script&gt;";
    // A hand-written anchor passes through unchanged, while the script tags above are escaped.
    QTest::newRow("a link written by hand stays") << "<a href=\"http://h/x\">x</a>"
                                                  << "<a href=\"http://h/x\">x</a>";
}

void TestPreviewCompose::textValues()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    // The database is passed in because custom-files addresses are resolved against its folder.
    QCOMPARE(ItemHtml::textToHtml(text, m_f.db.get()), html);
}

void TestPreviewCompose::attachedFileLinks()
{
    const QString folder = m_f.dbFolder() + QStringLiteral("/coins/custom-files/");
    QVERIFY(TestSupport::writeFile(folder + QStringLiteral("note.pdf"), "pdf"));
    const QString html = ItemHtml::textToHtml(
        QStringLiteral("see custom-files:///note.pdf and more"), m_f.db.get());
    const QString url = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    // The folder name holds an apostrophe, blanks, '#', '%' and double quotes. Percent-encoding
    // gives %20, %23, %25 and %22; the apostrophe stays as it is.
    QVERIFY(url.contains(QStringLiteral("John's%20%231%20100%25%20%22db%22")));
    QVERIFY2(html.startsWith(QStringLiteral("see <a href=\"")), qPrintable(html));
    // The link text is the file name in brackets, and the sentence goes on after the anchor.
    QVERIFY2(
        html.contains(QStringLiteral("%20%231%20100%25%20%22db%22/coins/custom-files/note.pdf\">"
                                     "[note.pdf]</a> and more")),
        qPrintable(html));
}

void TestPreviewCompose::imageListNamePositions_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("pattern");
    // Name first, then a line break and the thumbnail, then a break after it.
    QTest::newRow("top") << "top"
                         << "n1<br><div class=\"thumbnail\">.*</div><br>"
                            "n2<br><div class=\"thumbnail\">.*</div><br>";
    QTest::newRow("bottom")
        << "bottom"
        << "<div class=\"thumbnail\">.*</div>n1<br><br>"
           "<div class=\"thumbnail\">.*</div>n2<br><br>\r\n<br><br />\r\n</span></div>";
    // With "hide", no name appears at all, only thumbnails and breaks.
    QTest::newRow("hidden") << "hide"
                            << "<div class=\"thumbnail\">.*</div><br>"
                               "<div class=\"thumbnail\">.*</div><br>\r\n<br />";
}

void TestPreviewCompose::imageListNamePositions()
{
    QFETCH(QString, position);
    QFETCH(QString, pattern);
    // The same small picture is stored twice under different names. A negative id fails the test.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const idNameImg a = m_f.storage->addImage(&picture, QStringLiteral("n1"));
    const idNameImg b = m_f.storage->addImage(&picture, QStringLiteral("n2"));
    QVERIFY(a.id >= 0 && b.id >= 0);
    DF::slinedata *r = m_f.addRecord();
    r->setListIdNameImg(m_f.field(QStringLiteral("pics")), { a, b }, QStringLiteral("pics"));
    DF::layoutType layout = PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("pics") });
    // The title is hidden so that the pattern starts right at the pictures.
    layout.fields[0].titleVisible = false;
    layout.fields[0].alignNameImage = position;
    const QString html = page(r, layout);
    // With InvertedGreediness, each ".*" stops at the first "</div>" that follows, so the pattern
    // cannot span both pictures in one gap.
    QRegularExpression re(pattern, QRegularExpression::InvertedGreedinessOption);
    QVERIFY2(re.match(html).hasMatch(), qPrintable(html));
    QCOMPARE(html.count(QStringLiteral("class=\"thumbnail\"")), 2);
}

void TestPreviewCompose::imageListRealSizeAndScale()
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const idNameImg a = m_f.storage->addImage(&picture, QStringLiteral("n1"));
    DF::slinedata *r = m_f.addRecord();
    r->setListIdNameImg(m_f.field(QStringLiteral("pics")), { a }, QStringLiteral("pics"));
    const DF::layoutType layout
        = PreviewFixture::layout(QStringLiteral("L"), { QStringLiteral("pics") });
    const PreviewTemplate::Composed composed
        = PreviewTemplate::compose(*m_f.db, &layout, 2.0, m_f.home->path());
    const QString full = m_f.storage->getNamebyID(a.id);
    const QString thumb = m_f.storage->getNamePreviewbyID(a.id);
    // Removing the thumbnail forces the path that handles a thumbnail not made yet.
    QFile::remove(thumb);
    int requests = 0;
    ItemHtml::Context context;
    context.textScale = 2.0;
    // The callback only counts how often genItemHTML asks for thumbnails.
    context.requestThumbnails = [&requests](DF::slinedata *) { ++requests; };

    ItemHtml::Flags real;
    real.useRealImageSize = true;
    QString html;
    // With real image size, the full picture is used directly, so no thumbnail is requested.
    ItemHtml::genItemHTML(html, composed.text, m_f.db.get(), r, real, context);
    QCOMPARE(requests, 0);
    // The address of the full picture appears exactly twice as a quoted src.
    QCOMPARE(html.count(QStringLiteral("src=\"") + ItemHtml::localhostUrl(full) + "\""), 2);
    QVERIFY(html.contains(QStringLiteral("max-width: 400px; max-height: 400px;")));
    // The path is escaped in its attribute and encoded in the address.
    QVERIFY(html.contains(QStringLiteral("data-srcFull='")
                          + full.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"))
                          + QLatin1Char('\'')));
    QVERIFY(
        ItemHtml::localhostUrl(full).contains(QStringLiteral("John's%20%231%20100%25%20%22db%22")));

    // A thumbnail not made yet is asked for and left out of the page
    // (no address of a file that is not there: a broken picture), an
    // empty picture in its place until the page is made again.
    html.clear();
    ItemHtml::genItemHTML(html, composed.text, m_f.db.get(), r, {}, context);
    QCOMPARE(requests, 1);
    QVERIFY(!html.contains(ItemHtml::localhostUrl(thumb)));
    // Both src values become an inline GIF placeholder instead of an address of a missing file.
    QCOMPARE(html.count(QStringLiteral("src=\"data:image/gif;base64,")), 2);

    // Copying the full picture to the thumbnail's path stands in for the store making it. After
    // that no further request follows, and the thumbnail address is used.
    QVERIFY(QFile::copy(full, thumb));
    html.clear();
    ItemHtml::genItemHTML(html, composed.text, m_f.db.get(), r, {}, context);
    QCOMPARE(requests, 1);
    QCOMPARE(html.count(QStringLiteral("src=\"") + ItemHtml::localhostUrl(thumb) + "\""), 2);
}

void TestPreviewCompose::waitingThumbnailHoldsItsShownSize_data()
{
    // The store's thumbnails fit a 256-pixel square (quality 1), up or down;
    // the page shows them within its max-width x max-height box.
    QTest::addColumn<QSize>("picture"); // invalid: a file that is no picture
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("boxHeight");
    QTest::addColumn<QSize>("thumbnail"); // as the store makes it
    QTest::addColumn<QSize>("shown");
    // 1000x500 fits 256 as 256x128. In a 200x150 box the width limits: 200/256 of 128 gives 100,
    // so 200x100.
    QTest::newRow("landscape, shrunk to the box's width")
        << QSize(1000, 500) << 200 << 150 << QSize(256, 128) << QSize(200, 100);
    // 300x900 becomes 85x256, with 300·256/900 = 85.3 cut to 85. In the box the height limits:
    // 85·150/256 = 49.8, shown as 49.
    QTest::newRow("portrait, shrunk to the box's height")
        << QSize(300, 900) << 200 << 150 << QSize(85, 256) << QSize(49, 150);
    QTest::newRow("landscape in a box larger than the thumbnail")
        << QSize(1000, 500) << 400 << 400 << QSize(256, 128) << QSize(256, 128);
    // 40x30 is enlarged to 256x192. The 400 box is larger, so it is shown at thumbnail size, not
    // enlarged further.
    QTest::newRow("small picture, enlarged like its thumbnail")
        << QSize(40, 30) << 400 << 400 << QSize(256, 192) << QSize(256, 192);
    // No thumbnail can be made, so the placeholder takes the box's full 200x150.
    QTest::newRow("unreadable picture holds the box")
        << QSize() << 200 << 150 << QSize() << QSize(200, 150);
}

// The caption under a picture whose thumbnail is still being made must not
// jump when the thumbnail comes: the empty picture in its place holds the
// size the thumbnail is shown at, and the thumbnail is given that same size.
void TestPreviewCompose::waitingThumbnailHoldsItsShownSize()
{
    QFETCH(QSize, picture);
    QFETCH(int, boxWidth);
    QFETCH(int, boxHeight);
    QFETCH(QSize, thumbnail);
    QFETCH(QSize, shown);
    // For the unreadable row, an 8x6 picture is stored first so it has an id, and then its file is
    // overwritten with text.
    QImage content(picture.isValid() ? picture : QSize(8, 6), QImage::Format_RGB32);
    content.fill(Qt::red);
    const idNameImg image = m_f.storage->addImage(&content, QStringLiteral("n1"));
    QVERIFY(image.id >= 0);
    const QString full = m_f.storage->getNamebyID(image.id);
    if (!picture.isValid()) {
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write("no picture at all") > 0);
    }
    const QString thumb = m_f.storage->getNamePreviewbyID(image.id);
    QFile::remove(thumb);
    DF::slinedata *r = m_f.addRecord();
    r->setListIdNameImg(m_f.field(QStringLiteral("pics")), { image }, QStringLiteral("pics"));
    // Marker parameters in the order the marker carries them. Box width and height sit in the
    // fourth and fifth places, and "bottom" and "<br>" set the name position and separator.
    const QStringList params { QStringLiteral("VARpics"),  QStringLiteral("1"),
                               QStringLiteral("1"),        QString::number(boxWidth),
                               QString::number(boxHeight), QString(),
                               QStringLiteral("bottom"),   QStringLiteral("<br>") };
    // %5 is left open, so the same size attributes are checked once with the placeholder's src and
    // once with the thumbnail's address.
    const QString sized = QStringLiteral("<img style=\"max-width: %1px; max-height: %2px;\" "
                                         "width=\"%3\" height=\"%4\" src=\"%5")
                              .arg(boxWidth)
                              .arg(boxHeight)
                              .arg(shown.width())
                              .arg(shown.height());
    int requests = 0;
    ItemHtml::Context context;
    context.requestThumbnails = [&requests](DF::slinedata *) { ++requests; };
    const int pics = m_f.field(QStringLiteral("pics"));
    QString html = ItemHtml::imageListHtml(m_f.db.get(), r, pics, params, {}, context);
    QCOMPARE(requests, 1);
    QVERIFY2(html.contains(sized.arg(QStringLiteral("data:image/gif;base64,"))), qPrintable(html));
    // An unreadable picture yields no thumbnail, so only the placeholder's size is checked.
    if (!thumbnail.isValid())
        return;

    // The thumbnail the store makes, and the page made again once it is
    // there: the same place.
    QVERIFY(!m_f.storage->getScaledThumbImage(image.id, 0, 1, 1).isNull());
    QCOMPARE(QImageReader(thumb).size(), thumbnail);
    html = ItemHtml::imageListHtml(m_f.db.get(), r, pics, params, {}, context);
    // An existing thumbnail is not requested again.
    QCOMPARE(requests, 1);
    QVERIFY2(html.contains(sized.arg(ItemHtml::localhostUrl(thumb) + '"')), qPrintable(html));
}

// ---- Region settings dialog ----------------------------------------------------------

void TestPreviewCompose::regionDialog_data()
{
    // stored is the map value, or no entry when empty. unit is the unit box index, 0 for px and 1
    // for %.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("widthAuto");
    QTest::addColumn<bool>("colourAuto");
    QTest::newRow("pixels") << "120px[,]false[|]#ff0000[,]false" << 120 << 0 << "#ff0000" << false
                            << false;
    QTest::newRow("percent") << "50%[,]true[|]#00ff00[,]true" << 50 << 1 << "#00ff00" << true
                             << true;
    // A value without "[|]" is read as no entry: 100, px, #000000, and both Auto boxes checked.
    QTest::newRow("no [|]: like no entry")
        << "120px[,]false" << 100 << 0 << "#000000" << true << true;
    QTest::newRow("no entry") << "" << 100 << 0 << "#000000" << true << true;
}

void TestPreviewCompose::regionDialog()
{
    QFETCH(QString, stored);
    QFETCH(int, number);
    QFETCH(int, unit);
    QFETCH(QString, colour);
    QFETCH(bool, widthAuto);
    QFETCH(bool, colourAuto);
    QMap<QString, QString> map;
    if (!stored.isEmpty())
        map.insert(QStringLiteral("item_preview[,]Coins[,]default[,]header"), stored);
    // The dialog reads the entry for this region, database and layout when it is built, and keeps
    // the map pointer to write to on Done.
    CTemplatesSubSetting dialog(m_f.db.get(), &map, QStringLiteral("header"),
                                QStringLiteral("Coins"), QStringLiteral("default"));
    QCOMPARE(dialog.size(), QSize(300, 160));
    QCOMPARE(dialog.widthBox->value(), number);
    QCOMPARE(dialog.unitBox->currentIndex(), unit);
    QCOMPARE(dialog.colour(), colour);
    QCOMPARE(dialog.widthAuto->isChecked(), widthAuto);
    QCOMPARE(dialog.colourAuto->isChecked(), colourAuto);
    // A checked Auto box disables its editor.
    QCOMPARE(dialog.widthBox->isEnabled(), !widthAuto);
    QCOMPARE(dialog.colourButton->isEnabled(), !colourAuto);

    // Done with both Auto boxes on stores what is shown, flags "true".
    if (!dialog.widthAuto->isChecked())
        dialog.widthAuto->click();
    if (!dialog.colourAuto->isChecked())
        dialog.colourAuto->click();
    QVERIFY(!dialog.widthBox->isEnabled());
    // Done writes the shown number and unit, the shown colour, and "true" for both flags into the
    // same key.
    QTest::mouseClick(dialog.doneButton, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(map.value(QStringLiteral("item_preview[,]Coins[,]default[,]header")),
             QString::number(number) + (unit == 0 ? QStringLiteral("px") : QStringLiteral("%"))
                 + QStringLiteral("[,]true[|]") + colour + QStringLiteral("[,]true"));
}

void TestPreviewCompose::regionDialogCancelKeepsTheMap()
{
    QMap<QString, QString> map;
    map.insert(QStringLiteral("item_preview[,]Coins[,]default[,]left"),
               QStringLiteral("120px[,]false[|]#ff0000[,]false"));
    const QMap<QString, QString> before = map;
    CTemplatesSubSetting dialog(m_f.db.get(), &map, QStringLiteral("left"), QStringLiteral("Coins"),
                                QStringLiteral("default"));
    // Edits are made before Cancel to show they do not reach the map.
    dialog.widthBox->setValue(7);
    dialog.widthAuto->click();
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    QCOMPARE(map, before);
}

void TestPreviewCompose::newLayoutHasNoRegionSettings()
{
    QMap<QString, QString> map;
    // Writes an entry for database "Coins" and region "left" with both Auto flags false.
    CDataFile::setDataItemPreview(&map, QStringLiteral("Coins"), QStringLiteral("default"),
                                  QStringLiteral("left"), false, false, QStringLiteral("#ff0000"),
                                  QStringLiteral("9px"));
    // The dialog is opened for "Coins 2", a name that starts like the stored one. It must find no
    // entry and show the defaults.
    CTemplatesSubSetting dialog(m_f.db.get(), &map, QStringLiteral("left"),
                                QStringLiteral("Coins 2"), QStringLiteral("default"));
    QVERIFY(dialog.widthAuto->isChecked());
    QVERIFY(dialog.colourAuto->isChecked());
    QCOMPARE(dialog.widthBox->value(), 100);
}

// Builds the application object the widget tests need, then runs every private slot with its data
// rows.
QTEST_MAIN(TestPreviewCompose)
#include "tst_previewcompose.moc"
