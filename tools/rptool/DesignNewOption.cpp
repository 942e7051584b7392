/*
 * Loads the --csv-db tables into CSV data sets with user names. It also runs a registered wizard
 * on the designer through the same dialog script that --dialog uses, so the wizard's window
 * receives the scripted actions and then OK or Cancel.
 */
#include "DesignNewOption.h"

#include "CommandArguments.h"
#include "DesignDialogOption.h"

#include "CsvDBDataSet.h"

#include "report/core/Services.h"
#include "report/designer/rpDesignerDialogs.h"
#include "report/designer/rpWizardStd.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpDsgnIntf.h"

#include "platform/Exceptions.h"

#include <cstdio>
#include <exception>

namespace {

bool IsRegisteredWizard(const QString& className)
{
    const TrpWizardCollection& registry = GetWizardRegistry();
    // A linear scan of the wizard registry that compares each item's ClassRef to the exact class
    // name.
    for (int i = 0; i < registry.Count(); ++i) {
        if (registry.Items(i).ClassRef == className)
            return true;
    }
    return false;
}

} // namespace

std::vector<std::unique_ptr<TrpCsvDBDataSet>> LoadDesignDataSets(const DesignNewOptions& options, QString& error)
{
    std::vector<std::unique_ptr<TrpCsvDBDataSet>> dataSets;
    for (const auto& [name, file] : options.CsvDataSets) {
        auto dataSet = std::make_unique<TrpCsvDBDataSet>();
        try {
            dataSet->LoadFromFile(file);
            dataSet->SetUserName(name);
        } catch (const platform::Exception& failure) {
            error = QString::fromStdString(failure.Message());
            // One unreadable file discards every data set loaded so far and returns an empty
            // vector with `error` set.
            return {};
        }
        dataSets.push_back(std::move(dataSet));
    }
    return dataSets;
}

int RunDesignWizard(const DesignNewOptions& options, TrpCustomDesigner& designer)
{
    // CreateWizard is called only for names found in the registry; a null result from it is
    // refused the same way as an unknown name.
    std::unique_ptr<TrpCustomWizard> wizard =
        IsRegisteredWizard(options.Wizard) ? CreateWizard(options.Wizard, &designer) : nullptr;
    if (wizard == nullptr) {
        PrintFailure(QStringLiteral("No wizard %1").arg(options.Wizard));
        return kExitRefused;
    }
    return RunWithDialogScript(options.Actions, QString(), options.AnswerOk, [&] {
        if (wizard->Execute())
            designer.SetModified(true);
    });
}
