#pragma once
// A small data model of the master-data product in a database of its own (SQLite file or a
// database on the PostgreSQL test server), registered as the repository's "MDM" database: only
// the tables and columns its import reads. System 1 ("Sales") has two active parties (CUSTOMER
// in SALES.CUSTOMER with two active attributes and an inactive one, PRODUCT with one), an
// inactive party, one relationship type with two mappings and one transaction type with one;
// system 2 is inactive.
#include "DataModuleTestSetup.h"

namespace corvanetest {

inline void CreateModel(vx::DbConnection &db)
{
    const char *statements[] = {
        "create table MTD_SYSTEM (SYSTEM_ID numeric(10,0), SYSTEM_NAME varchar(60), QV_TEMPLATE_NAME varchar(60), "
        "AGENCY_NAME varchar(60), ACTIVE_FLAG numeric(1,0))",
        "create table MASTER_ENTITY (MASTER_ENTITY_ID numeric(10,0), SYSTEM_ID numeric(10,0), ACTIVE_FLAG numeric(1,0), "
        "MASTER_ENTITY_NAME varchar(60), MASTER_TABLE_NAME varchar(60), MASTER_SQL varchar(400))",
        "create table MASTER_ATTRIBUTE (MASTER_ENTITY_ID numeric(10,0), ACTIVE_FLAG numeric(1,0), "
        "MASTER_ATTRIBUTE_NAME varchar(60), MASTER_ATTRIBUTE_TYPE varchar(10), MASTER_ATTRIBUTE_LENGTH numeric(6,0), "
        "MASTER_ATTRIBUTE_DICIMAL numeric(2,0))",
        "create table MTD_REL_TYPE (REL_TYPE_ID numeric(10,0), SYSTEM_ID numeric(10,0), ACTIVE_FLAG numeric(1,0), "
        "REL_TYPE_NAME varchar(60))",
        "create table bdm_relationship_types (REL_TYPE_ID numeric(10,0), From_Party_Type_Id numeric(10,0), "
        "From_Party_Type_Name varchar(60), From_Join_Col varchar(60), To_Party_Type_Name varchar(60), "
        "To_Join_Col varchar(60), SQL_Scripts varchar(400))",
        "create table MTD_TRANS_TYPE (TRANS_TYPE_ID numeric(10,0), SYSTEM_ID numeric(10,0), ACTIVE_FLAG numeric(1,0), "
        "TRANS_TYPE_NAME varchar(60))",
        "create table bdm_transaction_types (TRANS_TYPE_ID numeric(10,0), From_Party_Type_Id numeric(10,0), "
        "From_Party_Type_Name varchar(60), From_Join_Col varchar(60), To_Party_Type_Name varchar(60), "
        "To_Join_Col varchar(60), SQL_Scripts varchar(400))",
        "insert into MTD_SYSTEM values (1, 'Sales', 'Sales load', 'North', 1)",
        "insert into MTD_SYSTEM values (2, 'Archive', 'Old load', 'North', 0)",
        "insert into MASTER_ENTITY values (10, 1, 1, 'Customer', 'SALES.CUSTOMER', 'select * from crm.customer')",
        "insert into MASTER_ENTITY values (11, 1, 1, 'Product', 'PRODUCT', 'select * from erp.product')",
        "insert into MASTER_ENTITY values (12, 1, 0, 'Retired', 'RETIRED', 'select 1')",
        "insert into MASTER_ENTITY values (13, 2, 1, 'Other', 'OTHER', 'select 2')",
        "insert into MASTER_ATTRIBUTE values (10, 1, 'NAME', 'STRING', 80, 0)",
        "insert into MASTER_ATTRIBUTE values (10, 1, 'BALANCE', 'FLOAT', 12, 2)",
        "insert into MASTER_ATTRIBUTE values (10, 0, 'OLD', 'STRING', 5, 0)",
        "insert into MASTER_ATTRIBUTE values (11, 1, 'SKU', 'STRING', 20, 0)",
        "insert into MTD_REL_TYPE values (20, 1, 1, 'Buys')",
        "insert into MTD_REL_TYPE values (21, 1, 0, 'Retired')",
        "insert into bdm_relationship_types values (20, 2, 'Product', 'SKU', 'Customer', 'NAME', 'select r2')",
        "insert into bdm_relationship_types values (20, 1, 'Customer', 'NAME', 'Product', 'SKU', 'select r1')",
        "insert into MTD_TRANS_TYPE values (30, 1, 1, 'Order')",
        "insert into bdm_transaction_types values (30, 1, 'Customer', 'NAME', 'Product', 'SKU', 'select t1')",
    };
    for (const char *sql : statements)
        db.exec(QString::fromLatin1(sql));
}

// The model's database, created and registered as "MDM" on the repository.
struct Model {
    Model(vxtest::Backend kind, const QString &folder, vx::DbConnection &repository) : database(kind, "mdm", folder)
    {
        CreateModel(*database.open());
        dmtest::Installation::registerDatabase(repository, "MDM", database, vx::TStoredPasswordKey::Password);
    }
    dmtest::TestDatabase database;
};

} // namespace corvanetest
