#pragma once
// The job steps of the client road, run on the main window once a template is "Ready": a person
// submits it from its template window and follows the job through the client's job windows,
// then submits it again on a schedule and follows it through the main window's schedule view.
// Each window on the way leaves a picture (06_... and 07_...).
#include <QString>

#include <QStringList>
#include <functional>

namespace vx::client {
class Tfc_Config;
class Tfc_main;
class Tfc_Schedule;
}

namespace e2eclient {

class ClientRoadInstallation;

// Opens the template from the template list in view mode and submits it at priority 5 as an
// immediate job. The daemons are stopped first (when running) so that the job queue window
// shows the job as "Submitted" before a processing server takes it up; they are started while
// the queue window is open, and the window is watched until the job has left it. Then:
// "Job History" lists the job as "Completed", its Job Details show the generator's counts
// (inst.expectedCounts()), `vx_demo_loader journal --expect` agrees, the destination's rejected
// records are exactly the customers whose CUST_ID is divisible by 50 or by 70, and the
// warehouse's CUSTOMER row 3 reads as the demo template's mapping rules make it. Answers the
// job code (empty when the job was not submitted). The daemons are left running.
QString SubmitAndWatch(vx::client::Tfc_main *main, ClientRoadInstallation &inst, const QString &templateName);

// Submits the template again as a scheduled job, "Once", a minute ahead (the template purges
// CUSTOMER before it loads, so the same customers load again). The schedule view of
// the main window shows it in the "Scheduled Jobs" list, in the schedule grid's cell of its run
// time and in the "Job Chart"; once it has run it leaves the list, and "Scheduled Job History"
// lists it as "Completed" and CUSTOMER holds the written rows again. The daemons must be running. Answers the job code (empty when the
// job was not submitted). The main window is back in its template view afterwards.
QString ScheduleOnceAndWatch(vx::client::Tfc_main *main, ClientRoadInstallation &inst, const QString &templateName);

// The template, chosen in the template list of the template view and opened with "View"; its
// picture is saved as `picture`. Null (and a failure) when the list does not show it.
vx::client::Tfc_Config *OpenForView(vx::client::Tfc_main *main, const QString &name, const QString &picture);

// Presses Submit, answers the priority dialog with priority 5, immediate or (with `schedule`,
// which answers the schedule dialog) scheduled. Answers the main job's code.
QString Submit(vx::client::Tfc_main *main, vx::client::Tfc_Config *config, const QString &step,
               const std::function<void(vx::client::Tfc_Schedule *)> &schedule = {});

// "Job History" of the immediate jobs: the job shown as "Completed", its details, and the rows of
// its destination's "Rejected" list as "first key|message". Pictures and in-front checks are
// named after `step`.
QStringList RejectionsShown(vx::client::Tfc_main *main, const QString &job, const QString &step);

} // namespace e2eclient
