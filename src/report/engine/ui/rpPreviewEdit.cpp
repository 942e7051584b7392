#include "rpPreviewEdit.h"

#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_views.h"

#include <QSet>

std::unique_ptr<TrpReportPage> FlattenedPageCopy(const TrpReportPage& page)
{
    std::unique_ptr<TrpReportPage> copy;
    if (dynamic_cast<const TrpDMPPage*>(&page) != nullptr)
        copy = std::make_unique<TrpDMPPage>();
    else
        copy = std::make_unique<TrpReportPage>();
    copy->Assign(page);
    // Assign reads the page as the root of its stream, which carries no name: the copy takes the
    // name of the page it was printed from, which the designer's tabs and report tree show.
    if (IsValidIdent(page.Name()))
        copy->SetName(page.Name());
    // Depth first, each object before its children: the copies keep the order they print in.
    for (const TrpComponent* object : page.AllObjects()) {
        if (object->IsBand())
            continue;
        std::unique_ptr<TrpComponent> made = TrpComponent::CreateByName(object->ScriptClass().Name);
        if (made == nullptr)
            continue;
        made->Assign(*object);
        // Assign reads the object as the root of its stream, which carries no name: the copy
        // takes the printed object's name (one a damaged file gave that is no identifier stays
        // empty), and NameRepeatsApart renames the repeats.
        if (IsValidIdent(object->Name()))
            made->SetName(object->Name());
        made->SetFont(object->Font());
        if (auto* view = dynamic_cast<TrpView*>(made.get())) {
            view->DataField.clear();
            view->SetDataSet(nullptr);
            view->SetRestrictions(0);
            if (view->Align == baBottom || view->Align == baClient)
                view->Align = baNone;
        }
        TrpComponent* placed = made.release();
        placed->SetParent(copy.get());
        placed->SetLeft(object->AbsLeft());
        placed->SetTop(object->AbsTop());
    }
    return copy;
}

void NameRepeatsApart(TrpReportPage& page)
{
    QSet<QString> seen;
    for (TrpComponent* object : page.AllObjects()) {
        const QString name = object->Name().toUpper();
        if (name.isEmpty())
            continue;
        if (!seen.contains(name)) {
            seen.insert(name);
            continue;
        }
        object->SetName(QString());
        object->CreateUniqueName();
        seen.insert(object->Name().toUpper());
    }
}
