// Copying, loading and saving components through the XML serializer.

#include "rpClass.h"

#include "ModelRuntime.h"
#include "rpXMLSerializer.h"
#include "report/core/ScopeGuard.h"

#include <QBuffer>

#include <mutex>

void TrpComponent::LoadFromStream(QIODevice& stream)
{
    Clear();
    TrpComponent* report = IsReport() ? this : Report();
    TrpXMLSerializer serializer(&stream);
    serializer.SetOwner(report);
    if (report != nullptr)
        serializer.SetFileName(report->LoadingFileName());
    // The report points at the serializer reading it for as long as the read runs.
    TrpXMLSerializer* const previousSerializer = report != nullptr ? report->CurrentSerializer() : nullptr;
    if (report != nullptr)
        report->SetCurrentSerializer(&serializer);
    const ScopeGuard current([report, previousSerializer] {
        if (report != nullptr)
            report->SetCurrentSerializer(previousSerializer);
    });
    const auto reportErrors = [&] {
        if (serializer.Errors().isEmpty())
            return;
        if (report != nullptr)
            report->AddErrors(serializer.Errors());
        else
            AddErrors(serializer.Errors());
    };
    // What the reader noted reaches the report however the read ends.
    const ScopeGuard noted(reportErrors);
    if (report != nullptr && report->LoadsThreadSafe()) {
        const std::lock_guard lock(ModelRuntime::GlobalLock());
        serializer.ReadRootComponent(this);
    } else {
        serializer.ReadRootComponent(this);
    }
}

void TrpComponent::SaveToStream(QIODevice& stream, bool saveChildren, bool saveDefaultValues, bool streaming)
{
    TrpXMLSerializer serializer(&stream);
    serializer.SetOwner(IsReport() ? this : Report());
    serializer.SerializeDefaultValues = saveDefaultValues;
    if (IsReport()) {
        serializer.OnGetAncestor = [this](const QString& name, TrpComponent*& ancestor) { ancestor = AncestorOf(name); };
    }
    serializer.WriteRootComponent(this, saveChildren, nullptr, streaming);
}

void TrpComponent::Assign(const TrpComponent& source)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const_cast<TrpComponent&>(source).SaveToStream(buffer, false, true, false);
    buffer.seek(0);
    LoadFromStream(buffer);
}

void TrpComponent::AssignAll(const TrpComponent& source, bool streaming)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const_cast<TrpComponent&>(source).SaveToStream(buffer, true, true, streaming);
    buffer.seek(0);
    LoadFromStream(buffer);
}
