#pragma once

// The prepared-page store: the pages a report run produced, kept in one XML document (root
// "preparedreport") so that a report of thousands of pages costs little memory. Every object
// of the report's pages is copied once into a source page and named by a short alias in the
// dictionary; each printed copy is an element named by that alias holding only what differs
// from the source copy. Pictures go to the picture cache; finished pages can be written out of
// memory into a temporary file. The engine fills the store, and the preview, printing and the
// exports read its pages back as page objects, rebuilt on demand and kept in a small cache.
//
// Units: rpPreviewPages.cpp (construction and filling), rpPreviewPages_outline.cpp (outline
// and dictionary), rpPreviewPages_access.cpp (rebuilding pages, the page cache, page editing
// and the mouse), rpPreviewPages_file.cpp (.zp3 files), rpPreviewPages_output.cpp (drawing a
// page and the export loop), rpPreviewPages_print.cpp (printing on the current printer).

#include "rpPictureCache.h"

#include "platform/Exceptions.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpDrawContext.h" // TrpPictureFaults
#include "report/model/rpXML.h" // kMaxXMLDocumentSize

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TrpCustomPrinter;
class TrpPreviewPages;
class TrpXMLDocument;

// The user's stop request during an export: it ends the export quietly.
class EExportTerminated : public platform::Exception {
public:
    EExportTerminated();
};

// What one run may put into a store: far above any real report (65,535 archive hours make
// under 2,000 pages and under a third of the memory budget), so that only a run that never
// ends (a script adding pages or objects in a loop) reaches them. A run past a limit ends with
// an error naming it; the pages made so far stay. With the engine option UseFileCache the
// pages written out to the temporary file no longer count against the memory budget.
inline constexpr int32_t kMaxPreparedPages = 100000;
inline constexpr qint64 kMaxPreparedMemoryBytes = qint64{1024} * 1024 * 1024; // estimated, of the pages in memory
// Objects of all the pages of a prepared report together (a page holds at most
// kMaxReportObjects): loading a file checks every page once, so this bounds the time and work
// of opening it. One rule on every side: a run stops before it passes the bound, a save refuses
// a store past it, and a load refuses a file past it, all with the same words.
inline constexpr int32_t kMaxPreparedObjects = 2000000;
// How long a prepared-report file may be, its pictures as written (two hexadecimal digits a
// byte) included: the loader refuses a longer one, so a run stops before its pages and pictures
// would pass it and a save refuses to write one, all with the same words (enFileTooLarge).
inline constexpr qint64 kMaxPreparedFileBytes = kMaxXMLDocumentSize;
// What the page cache keeps of rebuilt pages beyond the newest one, in bytes as
// RebuiltPageBytes estimates them: a long report shown page after page holds this much of its
// pages, not PagesInCache of them (fifty pages of a thousand objects are some 45 MB; fifty of a
// large picture each, gigabytes), and a page of very many objects or a picture is kept alone.
// The pages a preview shows at once, and a few more, fit in it.
inline constexpr qint64 kMaxCachedPageBytes = qint64{3} * 1024 * 1024;
// What one object of a rebuilt page costs in memory beside its texts and pictures: its
// properties, font, frame and the bookkeeping of a component (a memo object alone is 1.5 KB;
// the heap in use grew by 0.86 to 0.99 MB for each page of 455 objects of the 45-page hour
// archive report rebuilt, 1.9 to 2.2 KB an object, where 900 bytes were counted, so the cache
// held twice its budget).
inline constexpr qint64 kRebuiltObjectBytes = 2100;
// What a prepared report holds beside its pages' objects, bounded as the objects are: far above
// any real report (65,535 archive hours make 65,535 rows), so that a file of very many small
// entries is refused while it is read, before they take many times its size; a run stops at
// the same limits with the same words. The aliases of the dictionary each name an object of
// the source pages, which hold at most kMaxReportObjects.
inline constexpr int32_t kMaxOutlineItems = 200000; // entries at every level
inline constexpr int32_t kMaxAnchors = 200000;
inline constexpr int32_t kMaxPreparedPictures = 200000;

// The mouse button ObjectOver toggles drill-down groups with (the others only choose the
// cursor), numbered as the preview hands buttons over.
inline constexpr int32_t kMouseButtonLeft = 0;

// The report's table of contents: a tree of "item" elements (attributes "text", "page",
// "top") under the element "outline" of the store's document.
class TrpOutline : public TrpCustomOutline {
public:
    static const ScriptClassInfo& Class();
    const ScriptClassInfo& ScriptClass() const override { return Class(); }

    explicit TrpOutline(TrpPreviewPages* previewPages);

    // The "outline" element (made on first use).
    TrpXMLItem* Root();

    int32_t GetCount() override;
    // A child of the current node for the store's current page; it becomes current. Past
    // kMaxOutlineItems entries the run ends.
    void AddItem(const QString& text, int32_t top) override;
    void LevelDown(int32_t index) override;
    void LevelRoot() override;
    // The parent becomes current; at the root nothing changes.
    void LevelUp() override;
    // Page and top are left as they were when the entry's attribute is empty or no number.
    void GetItem(int32_t index, QString& text, int32_t& page, int32_t& top) override;
    // Every entry added after `from` (with its sub-entries) moves to the store's current page,
    // the first of them to newTop and the others by as much.
    void ShiftItems(const TrpOutlinePosition& from, int32_t newTop) override;
    TrpOutlinePosition GetCurPosition() override;

private:
    // The entries below `item`, at every level.
    static int32_t CountOutlineItems(const TrpXMLItem& item);

    TrpPreviewPages* store_;
};

// Aliases of the source objects ("m1", "b2") with their source names ("Page0.Memo1") and the
// source objects. Aliases compare ignoring letter case (not by locale).
class TrpDictionary {
public:
    void Clear();
    // Adds an alias; an alias already there keeps its first source (the source name is still
    // listed).
    void Add(const QString& name, const QString& sourceName, TrpComponent* obj);
    // Add with CreateUniqueName(base); answers the alias.
    QString AddUnique(const QString& base, const QString& sourceName, TrpComponent* obj);
    // `base` followed by a number free in the dictionary: probed downwards by halving from
    // 10000, then counted upwards. Not always the smallest free number: with m1 and m9 taken
    // the answer is m10. Prepared-report files keep these names, so the rule stays.
    QString CreateUniqueName(const QString& base) const;
    // The source object (none for an unknown alias or a source that is gone) and source name
    // (empty) of an alias.
    TrpComponent* GetObject(QStringView name) const;
    QString GetSourceName(QStringView name) const;
    bool Contains(QStringView name) const;
    // The aliases looked up by CreateUniqueName so far (the work the names cost).
    int64_t LookUps() const { return lookUps_; }

    int32_t Count() const { return static_cast<int32_t>(names_.size()); }
    // The aliases in their sorted order.
    QStringList Names() const;
    // The source names in the order they were added.
    const QStringList& SourceNames() const { return sourceNames_; }

private:
    struct NameLess {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
    };

    std::map<QString, int32_t, NameLess> names_;     // alias -> index into sourceNames_
    QStringList sourceNames_;
    std::vector<QPointer<TrpComponent>> sources_;     // the source object of each source name
    // Where the count upwards from a base and a start went last: the numbers below it were all
    // taken then, and aliases are only ever added, so the next count for them goes on from
    // there. Without it a band of n objects of one kind costs n counts of up to n names each.
    mutable std::map<std::pair<QString, int>, int> countedTo_;
    mutable int64_t lookUps_ = 0;
};

class TrpPreviewPages : public TrpCustomPreviewPages {
public:
    explicit TrpPreviewPages(TrpReport* report);
    ~TrpPreviewPages() override;
    TrpPreviewPages(const TrpPreviewPages&) = delete;
    TrpPreviewPages& operator=(const TrpPreviewPages&) = delete;

    TrpDictionary& Dictionary() { return dictionary_; }
    TrpPictureCache& PictureCache() { return *pictureCache_; }
    TrpXMLDocument& XMLDoc() { return *xmlDoc_; }
    // The copies of the report pages the prepared pages refer to, in the order added.
    std::vector<TrpReportPage*> SourcePages() const;
    // The copy number handed to memos when a page is drawn (printing sets it; 0 otherwise).
    int32_t CopyNo() const { return copyNo_; }
    void SetCopyNo(int32_t value) { copyNo_ = value; }
    // The scale memos are printed at (1 except while pages are stretched onto sheets).
    double PrintScale() const { return printScale_; }
    // Sheets the last Print sent to the printer, the printer's own copies included.
    int32_t PrintedSheets() const { return printedSheets_; }
    // Why pictures of the last Print were drawn as the placeholder or only in part: each told
    // once, on the preview's status line when printing ends (the messages stay in Told()).
    const TrpPictureFaults& PrintPictureFaults() const { return printPictureFaults_; }
    // Why pictures a run stored will not be drawn, told as each joins the pages (a linked file
    // that gives no picture, a header past a bound of pixels or unreadable, a metafile the
    // decoder refuses), and the pictures a run left out of the pages with a word (a picture past
    // the file's bound, kept as its kind and length only): a run's tool says them when it ends.
    TrpPictureFaults& RunPictureFaults() { return runPictureFaults_; }
    // The element name of page `index`: "page" and the index of its source page, or the class
    // of a page stored whole ("TrpReportPage"). Raises the list error outside the pages.
    QString PageElementName(int32_t index) const;
    // How many rebuilt pages the cache holds now, and their bytes as RebuiltPageBytes
    // estimates them.
    int32_t CachedPages() const { return static_cast<int32_t>(pageCache_.size()); }
    qint64 CachedPageBytes() const { return cachedBytes_; }
    // Empties the page cache, and gives the pages it held back to the file cache where the
    // report keeps its pages there: a run over every page (printing, an export) would otherwise
    // leave each page it went through in memory, and a closed preview the pages it showed.
    void ReleasePageCache();
    // The bytes the page cache keeps beyond its newest page (kMaxCachedPageBytes unless set;
    // tests set small ones).
    void SetPageCacheBudget(qint64 bytes) { pageCacheBudget_ = bytes; }
    // The estimated memory of a rebuilt page: kRebuiltObjectBytes an object, with the texts of
    // its memos and the bytes of its pictures.
    static qint64 RebuiltPageBytes(const TrpReportPage& page);
    // The limits of a run (the constants above unless set; tests set small ones). The object
    // limit of all pages together is also the one this store saves and loads files within.
    void SetRunLimits(int32_t pages, qint64 memoryBytes, int32_t objects = kMaxPreparedObjects);
    // The bound of a file of this store (kMaxPreparedFileBytes unless set; tests set a small
    // one): a run stops before its pages and pictures would pass it, a save refuses a store past
    // it and a load a file past it.
    void SetFileLimit(qint64 bytes) { fileLimit_ = std::max<qint64>(bytes, 0); }
    qint64 FileLimit() const { return fileLimit_; }
    // The longest file within the bound: one of pictures alone, written as twice as many digits
    // as the bytes it counts.
    qint64 MostFileBytes() const { return 2 * fileLimit_; }
    // What a file of the store is reckoned to take, from what the runs added (the source pages,
    // the pages' objects, the outline and anchors, the pictures by their bytes); a file loaded
    // counts as long as it was, less its pictures' digits beyond their bytes.
    qint64 EstimatedFileBytes() const { return sourceFileBytes_ + pageFileBytes_ + pictureFileBytes_; }
    // The objects of all pages together, as a file of the store holds them (the pages themselves
    // not counted).
    qint64 TotalObjects();
    // The estimated bytes of the pages that the current run keeps in memory.
    qint64 HeldBytes() const { return heldBytes_; }
    // Why the last run ended before the report's end: the limit it met (pages, memory, objects),
    // in the words of its error; empty when it was not cut short, or the store was emptied or
    // filled from a file since.
    const QString& CutShort() const { return cutShort_; }

    // --- reading pages (rpPreviewPages_access.cpp)
    int32_t GetCount() override;
    // The page as a page object that belongs to the page cache: valid until the cache drops
    // it (after PagesInCache further requests or fewer, as its byte budget allows, or anything
    // that empties the cache). Callers
    // never free it; one that holds it across store calls keeps a QPointer and asks again
    // when it is null. None when the store has no pages; an index outside raises the list
    // error.
    TrpReportPage* GetPage(int32_t index) override;
    // Width and height in whole pixels; (0, 0) outside the pages.
    QPoint GetPageSize(int32_t index) override;
    // The page object that gives page `index` its size and paper without rebuilding it: the
    // source page of a page the engine built, the rebuilt page of one stored whole; none
    // outside the pages.
    const TrpReportPage* PageLayout(int32_t index);
    void AddEmptyPage(int32_t index) override;
    void DeletePage(int32_t index) override;
    void ModifyPage(int32_t index, TrpReportPage* page) override;
    void AddFrom(TrpReport& report) override;
    void ObjectOver(int32_t index, int32_t x, int32_t y, int32_t button, uint32_t shift, double scale,
                    int32_t offsetX, int32_t offsetY, bool click, int32_t& cursor, bool doubleClick) override;

    // --- filling (rpPreviewPages.cpp)
    void Clear() override;
    void Initialize() override;
    void AddObject(TrpComponent* object) override;
    void AddPage(TrpReportPage* page) override;
    void AddSourcePage(TrpReportPage* page) override;
    void AddToSourcePage(TrpComponent* object) override;
    void BeginPass() override;
    void ClearFirstPassPages() override;
    void CutObjects(int32_t position) override;
    void Finish() override;
    void IncLogicalPageNumber() override;
    void ResetLogicalPageNumber() override;
    void PasteObjects(double x, double y) override;
    void ShiftAnchors(int32_t from, int32_t newTop) override;
    // Past kMaxPreparedPictures pictures the run ends.
    void AddPicture(TrpPictureView* picture) override;
    bool BandExists(TrpBand* band) override;
    int32_t GetCurPosition() override;
    int32_t GetAnchorCurPosition() override;
    double GetLastY(double columnPosition) override;
    int32_t GetLogicalPageNo() override;
    int32_t GetLogicalTotalPages() override;
    // Anchors: a named position (page, top) the links "#name" of the preview go to. The last
    // one added of a name (letter case ignored) is found. Past kMaxAnchors the run ends.
    void AddAnchor(const QString& text);
    TrpXMLItem* FindAnchor(const QString& text);
    // The anchor's page from 1; 1 when there is no such anchor.
    int32_t GetAnchorPage(const QString& text);
    // The paper of the source page of `page` becomes custom, of the size in pixels given
    // (margins included); nothing for a page that is no source page's template.
    void UpdatePageDimensions(TrpReportPage* page, double width, double height);

    // --- files (rpPreviewPages_file.cpp)
    // The reference form reads the whole stream now (no partial loading).
    void LoadFromStream(QIODevice& stream, bool allowPartialLoading) override;
    void LoadFromStream(std::unique_ptr<QIODevice> stream, bool allowPartialLoading) override;
    // A picture not held whose file changed since it was read is written as its kind and length
    // only where `changed` says the user agreed; otherwise the save is refused (EComponentError
    // naming it) before anything of it is written. Without `changed`, refused.
    void SaveToStream(QIODevice& stream) override;
    void SaveToStream(QIODevice& stream, TrpChangedPictures changed);
    // A file that is no prepared report, or a damaged one, is refused in the program's words,
    // naming the file and what is wrong with it (where in it, when that is known).
    bool LoadFromFile(const QString& fileName, bool exceptionIfNotFound) override;
    // Replaces the file atomically: a failed save leaves the old file whole.
    void SaveToFile(const QString& fileName) override;
    void SaveToFile(const QString& fileName, TrpChangedPictures changed);

    // --- output (rpPreviewPages_output.cpp)
    void DrawPage(int32_t index, QPainter& painter, double scaleX, double scaleY, double offsetX, double offsetY,
                  const TrpDrawContext& context) override;
    // --- printing (rpPreviewPages_print.cpp)
    // Prints on the current printer with the report's print options (after the print dialog
    // when they ask for it): false without a printer, when the dialog is cancelled and when the
    // printer selected is not valid.
    bool Print() override;
    // Whether `printer` lacks a tray the pages' settings chose (a report made for another
    // printer, a tray taken out of the queue): the note that such pages go from the printer's
    // default tray; empty when it has them all, or takes no paper from trays (a file printer).
    QString MissingTrayNote(const TrpCustomPrinter& printer);
    bool Export(TrpCustomExportFilter* filter) override;

private:
    friend class TrpOutline;
    friend class TrpPrintRun;

    // The report's engine runs now.
    bool EngineRunning() const;
    // In the first (or final) pass of a double-pass run.
    bool FirstOfTwoPasses() const;
    bool FinalOfTwoPasses() const;
    // The element of page `index`; raises the list error outside.
    TrpXMLItem* PageItem(int32_t index) const;
    TrpXMLItem* RootItem(const QString& name) const;
    void ClearPageCache();
    // Gives the element of page `index` back to the file cache, where the report keeps its
    // pages there and the element may go.
    void UnloadPageItem(int32_t index);
    // The source index of a page element "page<N>" (N of at most five digits), or -1.
    static int32_t SourceIndexOf(QStringView elementName);
    // A new page of a whole-page element's class (a report page or a dot-matrix page);
    // EClassNotFound for any other name.
    static std::unique_ptr<TrpReportPage> NewWholePage(QStringView elementName);
    static bool IsWholePage(QStringView elementName);
    void AddObjectItem(TrpXMLItem* parent, TrpComponent* object, bool wholePage);
    // Ends the run at one of its limits with EEngineError, the pages so far kept (CutShort).
    [[noreturn]] void EndRunAtLimit(const QString& reason);
    // The words of the file bound (enFileTooLarge).
    QString FileTooLargeText() const;
    // `bytes` more of the pages' part of a file: past the file bound the run ends.
    void CountFileBytes(qint64 bytes);
    // An outline entry of that text, counted so.
    void CountOutlineItem(const QString& text);
    // The elements AddObjectItem makes for the object and its children.
    static int ElementsOf(const TrpComponent& object);
    // The objects of a page element, read back for the count when it is out of memory and let
    // go again; past kMaxReportObjects, EWriteError with the readers' words.
    int CountPageObjects(TrpXMLItem* page);
    // Writes a finished page out of memory into the document's temporary file; false when it
    // cannot be written (it then stays).
    bool UnloadPage(TrpXMLItem* item);
    // The prepared page of an element, rebuilt.
    std::unique_ptr<TrpReportPage> RebuildPage(TrpXMLItem* item);
    void RebuildChildren(TrpXMLItem* item, TrpComponent* parent);
    // The object an alias element starts from: the source object as its base text reads.
    const TrpComponent& Prototype(TrpComponent* source);
    // Writes a page whole (every object under its class name) into the element.
    void WriteWholePage(TrpXMLItem* item, TrpReportPage* page);
    void MovePageToCacheFront(size_t position);
    void InsertIntoCache(int32_t index, std::unique_ptr<TrpReportPage> page);
    // Reads a prepared report from the document's stream choice; the store changes only when
    // the whole file is sound.
    void Load(std::unique_ptr<TrpXMLDocument> document, qint64 fileBytes);
    // The whole stream in memory, for a stream that is neither a file nor bytes in memory.
    std::unique_ptr<QIODevice> BufferedCopy(QIODevice& stream) const;
    // An empty document with the bounds of a load, for a stream of `bytes` bytes (0: not known).
    std::unique_ptr<TrpXMLDocument> LoadingDocument(qint64 bytes) const;
    void ExportPage(TrpCustomExportFilter& filter, int32_t index, const QList<int>& pageNumbers);
    void ExportPageObjects(TrpCustomExportFilter& filter, TrpReportPage& page, int32_t index,
                           const QList<int>& pageNumbers);
    void ExportObject(TrpCustomExportFilter& filter, TrpComponent* object);

    TrpDictionary dictionary_;
    std::unique_ptr<TrpPictureCache> pictureCache_;
    std::vector<std::unique_ptr<TrpReportPage>> sourcePages_;
    std::unique_ptr<TrpXMLDocument> xmlDoc_;
    TrpXMLItem* pagesItem_ = nullptr;       // "previewpages"
    // A rebuilt page in the cache: its index, the page and its estimated bytes.
    struct CachedPage {
        int32_t Index = 0;
        std::unique_ptr<TrpReportPage> Page;
        qint64 Bytes = 0;
    };
    // Rebuilt pages, the most recently used first.
    std::vector<CachedPage> pageCache_;
    // Per source object, the object its base text reads as (made on first use).
    std::map<const TrpComponent*, std::unique_ptr<TrpComponent>> prototypes_;
    int32_t copyNo_ = 0;
    double printScale_ = 1;
    int32_t printedSheets_ = 0;
    TrpPictureFaults printPictureFaults_;
    TrpPictureFaults runPictureFaults_;
    int32_t firstObjectIndex_ = 0;          // objects of the last page when the pass began
    int32_t firstPageIndex_ = -1;           // last page when the pass began; -1: the store was empty
    int32_t firstOutlineIndex_ = 0;         // top-level outline entries when the pass began
    int32_t logicalPageN_ = 0;              // running logical page number
    qint64 xmlSize_ = 0;                    // estimated bytes added since the last memory check
    qint64 cachedBytes_ = 0;                // estimated bytes of the rebuilt pages in the cache
    qint64 pageCacheBudget_ = kMaxCachedPageBytes;
    qint64 heldBytes_ = 0;                  // estimated bytes the run's pages keep in memory
    // Objects of the pages the run added to, by page index: counted on first use, and again
    // after the page's objects moved or anything emptied the page cache.
    std::map<int32_t, int> pageObjects_;
    // Entries of the outline (counted on first use, and again after anything that drops some).
    int32_t outlineItems_ = -1;
    int32_t pageLimit_ = kMaxPreparedPages;
    qint64 memoryLimit_ = kMaxPreparedMemoryBytes;
    int32_t objectLimit_ = kMaxPreparedObjects;
    // Objects of all pages together; -1 when they are to be counted again (after page editing,
    // appending another report, or a load that left pages in its stream).
    qint64 totalObjects_ = 0;
    qint64 passStartObjects_ = 0;           // totalObjects_ when the pass began
    qint64 fileLimit_ = kMaxPreparedFileBytes;
    // A file's bytes reckoned by part (EstimatedFileBytes): the source pages and dictionary; the
    // pages, outline and anchors (back to where the pass began when its pages are cleared); the
    // pictures, which stay in the cache once added.
    qint64 sourceFileBytes_ = 0;
    qint64 pageFileBytes_ = 0;
    qint64 passStartPageFileBytes_ = 0;
    qint64 pictureFileBytes_ = 0;
    QString cutShort_;                      // the limit that ended the last run early (CutShort)
    double lastY_ = 0;                      // bottom of the last page of a report appended by AddFrom
};
